# The two commands: `make run` and `make test`. Each installs what it needs first.
# `make run-windows` runs the Windows program under Wine instead of the native one.
SHELL := /bin/bash
.DEFAULT_GOAL := test

.PHONY: run run-windows test deps clean

deps:
	@scripts/install-deps.sh

test: deps
	@scripts/test.sh

run: deps
	@scripts/run.sh native

run-windows: deps
	@scripts/run.sh windows

clean:
	rm -rf build out
