# make run: install what is missing, build, start the program.
# make test: the same set-up, then every test (unit, integration and browser).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean bench

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/tarvomelin $(ARGS)

# Every test, with the time of the set-up, the build and each suite printed at the end.
test:
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/run-tests

bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && [ ! -d "$$b" ] || continue; echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
