# Quick start: `make run` builds and runs the tool; `make test` builds and runs every test.
# Build output goes to standard error, so `make run > rates.txt` keeps only the program's output.
BUILD_DIR ?= build
ARGS ?=
JOBS ?= $(shell nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
BUILD := $(abspath $(BUILD_DIR))
# The build tool below is not a sub-make of this one: no "Entering directory" lines.
QUIET_SUBMAKE := env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS

.PHONY: help deps test-deps configure test-configure program build run test demo install uninstall package clean

# A bare `make` says what the targets do.
help:
	@echo 'make run [ARGS=-author]   install what building needs, build the program alone and run it'
	@echo 'make test                 build the program and every test, and run the whole suite'
	@echo 'make demo                 the report from a local stand-in for the bank'"'"'s service'
	@echo 'make install [PREFIX=/usr/local] [DESTDIR=...]   install the program and its manual pages'
	@echo 'make uninstall            remove exactly what the last make install put down'
	@echo 'make package              the Debian packages (debian/, dpkg-buildpackage) in $(BUILD_DIR)-package/'
	@echo 'make clean                remove the build folder ($(BUILD_DIR)/)'
	@echo 'Variables: BUILD_DIR (default build), JOBS, CMAKE_FLAGS; CC and CXX pick the compilers (a tree'
	@echo 'built with others is configured again).'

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

# The program, its manual pages and its copyright file, under DESTDIR when given; `make uninstall`
# removes what it put down, and the folders it made that are left empty (scripts/install).
PREFIX ?= /usr/local
install: program
	@DESTDIR="$(DESTDIR)" bash scripts/install "$(BUILD)" "$(PREFIX)"

uninstall:
	@bash scripts/install --uninstall "$(BUILD)"

# The Debian packages, built from debian/ by dpkg-buildpackage in a copy of the checkout
# (packaging/build-package), the program alone without its test suite.
PACKAGE_DIR ?= $(BUILD)-package
package:
	@bash scripts/install-deps --package
	@PACKAGE_DIR="$(PACKAGE_DIR)" JOBS=$(JOBS) bash packaging/build-package

clean:
	rm -rf "$(BUILD)"
