# kelvorin: `make run` builds and starts the program, `make test` runs every test.
SHELL := /bin/bash
JOBS ?= $(shell nproc)
BUILD := build
NATIVE := $(BUILD)/native
ASAN := $(BUILD)/asan
BENCHDIR := $(BUILD)/bench

.PHONY: setup view native run test test-native test-asan test-view test-e2e test-packaging test-install bench lint format clean install deb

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

test: native
	$(MAKE) --no-print-directory test-native test-asan test-view test-e2e test-packaging

test-native:
	cd $(NATIVE) && ctest --output-on-failure -j$(JOBS)

# The engine and the host's display-free part (with the embedded view layer)
# under AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: $(BUILD)/view/index.html
	cmake -S . -B $(ASAN) -DKELVORIN_HOST=OFF -DKELVORIN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug > /dev/null
	cmake --build $(ASAN) -j$(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j$(JOBS)

$(BUILD)/view/index.html:
	$(MAKE) --no-print-directory view

test-view:
	npx tsc -p tsconfig.json --noEmit
	npx vitest run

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

bench: native
	cmake -S . -B $(BENCHDIR) -DKELVORIN_HOST=OFF -DKELVORIN_BENCH=ON -DCMAKE_BUILD_TYPE=Release > /dev/null
	cmake --build $(BENCHDIR) -j$(JOBS) --target engine_bench
	scripts/bench.sh

lint: setup
	npx eslint view tests/e2e bench
	npx prettier --check view tests/e2e bench
	clang-format --dry-run --Werror $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp')

format: setup
	npx prettier --write view tests/e2e bench
	clang-format -i $$(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tools/*.cpp' 'bench/*.cpp')

clean:
	rm -rf $(BUILD)
