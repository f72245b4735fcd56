# make run: install what is missing, build, start the program.
# make test: the same set-up, then every test (unit, integration and browser).
# make fuzz: every fuzz target for FUZZ_SECONDS (default 60) each, built with clang and libFuzzer.
BUILD ?= build
JOBS ?= $(shell nproc)

FUZZ_SECONDS ?= 60

.PHONY: run test build configure deps clean bench fuzz

deps:
	@scripts/install-deps

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The program alone: the tests are built by `make test`, when asked for. Without a display the
# program serves its interface to a browser and prints the address to open.
run: configure
	@cmake --build $(BUILD) -j $(JOBS) --target tarvomelin
	$(BUILD)/tarvomelin $(ARGS)

# Every test, with the time of the set-up, the build and each suite printed at the end.
test:
	@BUILD=$(BUILD) JOBS=$(JOBS) scripts/run-tests

# Each benchmark prints its figures beside the targets its header states; the table of them all,
# "ok" or "manca", is printed again at the end.
bench: build
	@cmake --build $(BUILD) -j $(JOBS) --target benchmarks
	@rm -f $(BUILD)/bench-obiettivi.txt
	@for b in $(BUILD)/bench_*; do [ -x "$$b" ] && [ ! -d "$$b" ] || continue; echo "== $$b"; \
		TARVOMELIN_BENCH_OBIETTIVI=$(abspath $(BUILD))/bench-obiettivi.txt $$b; done
	@echo; echo "== Obiettivi (carico: $$(cut -d' ' -f1-3 /proc/loadavg))"; \
		cat $(BUILD)/bench-obiettivi.txt; \
		echo "$$(grep -c ' manca' $(BUILD)/bench-obiettivi.txt) mancati di $$(wc -l < $(BUILD)/bench-obiettivi.txt)"

fuzz:
	@scripts/install-deps fuzz
	@CC=clang-16 CXX=clang++-16 cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
		-DTARVOMELIN_FUZZ=ON >/dev/null
	@cmake --build build-fuzz -j $(JOBS) --target fuzz_targets
	@FUZZ_SECONDS=$(FUZZ_SECONDS) JOBS=$(JOBS) scripts/run-fuzz

clean:
	rm -rf $(BUILD) build-asan build-fuzz
