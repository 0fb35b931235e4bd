# Quick start: `make run` builds and runs the tool; `make test` builds and runs every test.
# Build output goes to standard error, so `make run > rates.txt` keeps only the program's output.
BUILD_DIR ?= build
ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BUILD := $(abspath $(BUILD_DIR))
# The build tool below is not a sub-make of this one: no "Entering directory" lines.
QUIET_SUBMAKE := env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS

.PHONY: deps test-deps configure test-configure program build run test demo install uninstall package clean

deps:
	@bash scripts/install-deps

test-deps:
	@bash scripts/install-deps --tests

configure: deps
	@bash scripts/configure "$(BUILD)" $(CMAKE_FLAGS)

test-configure: test-deps
	@bash scripts/configure --tests "$(BUILD)" $(CMAKE_FLAGS)

# Only the program: a first run need not compile the test suite.
program: configure
	@$(QUIET_SUBMAKE) cmake --build "$(BUILD)" -j $(JOBS) --target tesqual >&2

run: program
	@"$(BUILD)/tesqual" $(ARGS)

# Everything: the program, its test builds, the tests.
build: test-configure
	@$(QUIET_SUBMAKE) cmake --build "$(BUILD)" -j $(JOBS) >&2

test: build
	ctest --test-dir "$(BUILD)" --output-on-failure --no-tests=error -j $(JOBS)

demo: test-configure
	@BUILD_DIR="$(BUILD)" bash scripts/demo

# The program, its manual pages and its copyright file; `make uninstall` removes what it put down.
PREFIX ?= /usr/local
install: program
	cmake --install "$(BUILD)" --prefix $(PREFIX) --component program

uninstall:
	@manifest="$(BUILD)/install_manifest_program.txt"; \
	test -f "$$manifest" || { echo "uninstall: nothing installed from $(BUILD) ($$manifest is missing)" >&2; exit 1; }; \
	while IFS= read -r file || [ -n "$$file" ]; do rm -f -- "$$file" && echo "removed $$file"; done < "$$manifest"

# The Debian package (packaging/build-package): a tree of its own that builds the program alone.
PACKAGE_DIR ?= $(BUILD)-package
package: deps
	@PACKAGE_DIR="$(PACKAGE_DIR)" JOBS=$(JOBS) bash packaging/build-package $(CMAKE_FLAGS)

clean:
	rm -rf "$(BUILD)"
