# kelvorin: `make run` builds and starts the program, `make test` runs every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
NATIVE := $(BUILD)/native
ASAN := $(BUILD)/asan
BENCHDIR := $(BUILD)/bench

.PHONY: setup view native run test test-native test-asan test-view test-e2e test-bench test-packaging test-install bench bench-build lint format clean install deb

setup:
	@scripts/setup.sh

view: setup
	npx vite build --logLevel warn

$(NATIVE)/CMakeCache.txt:
	cmake -S . -B $(NATIVE) -DCMAKE_BUILD_TYPE=RelWithDebInfo

native: view $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j$(JOBS)

run: native
	$(NATIVE)/kelvorin

# The stages without a display run side by side (each prints once it ends); the end-to-end
# tests and the benchmarks' smoke run, which start the program in displays of their own, follow.
test: native
	$(MAKE) --no-print-directory -j4 --output-sync=target test-native test-asan test-view test-packaging
	$(MAKE) --no-print-directory test-e2e test-bench

test-native:
	cd $(NATIVE) && ctest --output-on-failure -j$(JOBS)

# The engine and the host's display-free part (with the embedded view layer)
# under AddressSanitizer and UndefinedBehaviorSanitizer: just the two test
# programs (the manual pages are written and checked by the main build).
test-asan: $(BUILD)/view/index.html
	cmake -S . -B $(ASAN) -DKELVORIN_HOST=OFF -DKELVORIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
	cmake --build $(ASAN) -j$(JOBS) --target engine_tests host_tests
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

$(BUILD)/view/index.html:
	$(MAKE) --no-print-directory view

# A test's time limit only guards against a hang: the view's tests run beside the sanitizer
# build in `make test`, on however many cores there are, and the default five seconds is a time
# a busy machine can take for a large case.
test-view:
	npx tsc -p tsconfig.json --noEmit
	npx vitest run --testTimeout=60000

test-e2e:
	scripts/e2e.sh

test-packaging:
	tests/packaging/check_packaging.sh

# The package installed with its dependencies on a clean Debian 12 (a
# debootstrap root kept under build/clean-root; needs root and the network).
test-install: native
	tests/packaging/install_clean_root.sh

# PREFIX (default /usr/local) and DESTDIR as usual.
install: native
	scripts/install.sh

deb: native
	scripts/deb.sh

bench-build:
	cmake -S . -B $(BENCHDIR) -DKELVORIN_HOST=OFF -DKELVORIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(BENCHDIR) -j$(JOBS) --target engine_bench

bench: native bench-build
	scripts/bench.sh

# Every benchmark once at a tiny size: a benchmark that no longer runs fails the tests. Its
# figures say nothing, so the engine's benchmark is built on the tests' own (optimised) engine
# rather than in a Release build of its own.
test-bench: $(NATIVE)/CMakeCache.txt
	cmake --build $(NATIVE) -j$(JOBS) --target engine_bench
	KELVORIN_ENGINE_BENCH=$(NATIVE)/engine_bench scripts/bench.sh --smoke

# The folders ESLint and Prettier check are package.json's lint and format scripts'.
lint: setup
	npm run --silent lint
	clang-format --dry-run --Werror $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp' 'bench/*.hpp' 'tests/*.hpp')

format: setup
	npm run --silent format
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp' 'bench/*.hpp' 'tests/*.hpp')

clean:
	rm -rf $(BUILD)
