# Two commands do everything: `make run` and `make test`.
BUILD ?= build
# The package is built apart, with Debian's hardening flags and without tests.
PACKAGE_BUILD ?= build-deb
JOBS ?= 2
PREFIX ?= /usr/local
CMAKE_FLAGS ?=
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
CMAKE_FLAGS += -DCMAKE_CXX_COMPILER_LAUNCHER=$(CCACHE)
endif

.PHONY: all deps configure build run test bench asan install package package-check clean

all: build

deps:
	@tools/install/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j$(JOBS)

run: build
	$(BUILD)/bin/qrvcolorpicker

test: build
	cd $(BUILD) && QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-tests=error -j$(JOBS)

bench: build
	@for b in $(BUILD)/bench/*/bench_*; do \
		[ -f "$$b" ] && [ -x "$$b" ] || continue; \
		QT_QPA_PLATFORM=offscreen "$$b" || exit 1; \
	done

# DESTDIR=<folder> stages the install there.
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

# Prints the path of build-deb/qrvcolorpicker_<version>_<arch>.deb.
package: deps
	@packaging/build-deb.sh . $(PACKAGE_BUILD) $(CMAKE_FLAGS)

# lintian, hardening-check and the manual pages on the package just built.
package-check: package
	@packaging/check-deb.sh $(PACKAGE_BUILD)

asan:
	@$(MAKE) test BUILD=build-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DQRV_SANITIZE=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQRV_BUILD_BENCH=OFF"

clean:
	rm -rf $(BUILD) build-asan $(PACKAGE_BUILD)
