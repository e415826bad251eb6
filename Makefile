# The two commands of the README:
#   make        set-up (installs what is missing), then builds build/Tarvimotor.dll
#   make test   the same, then runs the whole test suite under Wine
BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)

.PHONY: all setup build test clean

all: build

setup:
	@sh cmake/setup.sh

build: setup
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release; \
	fi
	cmake --build $(BUILD) -j $(JOBS)

test: build
	sh cmake/wine-session.sh $(BUILD) \
	    ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf $(BUILD)
