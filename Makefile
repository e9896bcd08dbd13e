# The two commands: `make play` plays the game, `make test` runs every test.
PRESETS_TEST := default asan
JOBS ?= $(shell nproc)

.PHONY: play test deps build build-% test-% bench soak fuzz clean format

# Only the game: the tests and benchmarks are built by `make test` and `make bench`.
play: deps
	@echo "play: building the game (fusetag in build/default; the first build takes a few minutes)"
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target fusetag
	@scripts/play

test: deps $(addprefix test-,$(PRESETS_TEST))

deps:
	@scripts/install-deps

build: build-default

build-%:
	@cmake --preset $* >/dev/null
	@cmake --build --preset $* -j $(JOBS)

test-%: build-%
	@ctest --preset $*

bench: deps build-default
	@scripts/bench

# Not part of `make test`: the game played headless for SOAK_SECONDS seconds of wall-clock
# time, cycling through every scene; fails when memory grows after warm-up.
SOAK_SECONDS ?= 300
soak: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default -j $(JOBS) --target soak
	@build/default/bench/soak/soak --seconds $(SOAK_SECONDS)

# Every fuzz target of the asan build for FUZZ_SECONDS each; see tests/fuzz/run.
FUZZ_SECONDS ?= 60
fuzz: deps
	@cmake --preset asan >/dev/null
	@cmake --build --preset asan -j $(JOBS) --target fuzz_targets
	@tests/fuzz/run $(FUZZ_SECONDS)

# Formats every C++ file with clang-format; `make test` checks it (tools/format_check).
format:
	@tools/format_check --fix

clean:
	rm -rf build
