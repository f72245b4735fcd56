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

# When a browser walk fails, its error is printed again last: the suite runs first, and its
# output would otherwise sit in the middle of a long log.
test: build
	@rm -f $(BUILD)/e2e-report.txt
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) || { \
	  if grep -q 'failing tests:' e2e-report.txt 2>/dev/null; then \
	    echo '== browser walks that failed'; sed -n '/failing tests:/,$$p' e2e-report.txt | head -n 300; \
	  fi; exit 1; }

bench: build
	@for b in $(BUILD)/bench_*; do echo "== $$b"; $$b; done

clean:
	rm -rf $(BUILD)
