# The two commands: `make run` and `make test`. Each installs what it needs first.
SHELL := /bin/bash
.DEFAULT_GOAL := test

.PHONY: run test deps clean

deps:
	@scripts/install-deps.sh

test: deps
	@scripts/test.sh

run: deps
	@scripts/run.sh

clean:
	rm -rf build out
