# The two commands: `make run` and `make test`. Each installs what it needs first.
SHELL := /bin/bash
.DEFAULT_GOAL := test

.PHONY: run test deps build clean

deps:
	@scripts/install-deps.sh

build: deps
	@for preset in linux win64 win32; do \
	  cmake --preset $$preset >/dev/null && cmake --build --preset $$preset || exit 1; \
	done

test: deps
	@scripts/test.sh

run: deps
	@scripts/run.sh

clean:
	rm -rf build out
