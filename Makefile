# Quick start: `make run` builds and runs the tool; `make test` builds and runs every test.
BUILD_DIR ?= build
ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: deps configure build program run test demo install uninstall package clean

deps:
	@bash scripts/install-deps

configure: deps
	@test -f $(BUILD_DIR)/CMakeCache.txt || cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS)

# Everything: the program, its test builds, the tests.
build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only the program: a first run need not compile the test suite.
program: configure
	cmake --build $(BUILD_DIR) -j $(JOBS) --target tesqual

run: program
	./$(BUILD_DIR)/tesqual $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS)

demo: build
	BUILD_DIR=$(BUILD_DIR) bash scripts/demo

# The program, its manual pages and its copyright file; `make uninstall` removes what it put down.
PREFIX ?= /usr/local
install: program
	cmake --install $(BUILD_DIR) --prefix $(PREFIX) --component program

uninstall:
	@manifest=$(BUILD_DIR)/install_manifest_program.txt; \
	test -f "$$manifest" || { echo "uninstall: nothing installed from $(BUILD_DIR) ($$manifest is missing)" >&2; exit 1; }; \
	while IFS= read -r file || [ -n "$$file" ]; do rm -f -- "$$file" && echo "removed $$file"; done < "$$manifest"

# The Debian package (packaging/build-package): a tree of its own that builds the program alone.
PACKAGE_DIR ?= $(BUILD_DIR)-package
package: deps
	@PACKAGE_DIR=$(PACKAGE_DIR) JOBS=$(JOBS) bash packaging/build-package $(CMAKE_FLAGS)

clean:
	rm -rf $(BUILD_DIR)
