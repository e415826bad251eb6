# The two commands of the README:
#   make        set-up (installs what is missing), builds build/Tarvimotor.dll
#               and the host simulator, then runs the demo session on it
#   make test   set-up and build, then the whole test suite under Wine
# More:
#   make build       set-up and build only
#   make bench       the benchmark
#   make screenshot  a new picture of the dialog for the README
BUILD := build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SESSION := sh cmake/wine-session.sh
# Where a display is there to watch, the demo waits a little before each
# step in the dialog.
DEMO_DELAY := $(if $(DISPLAY),400,0)

.PHONY: all setup build demo test bench screenshot clean

all: demo

setup:
	@sh cmake/setup.sh

build: setup
	@if [ ! -f $(BUILD)/CMakeCache.txt ]; then \
	    cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release; \
	fi
	cmake --build $(BUILD) -j $(JOBS)

demo: build
	$(SESSION) --use-display $(BUILD) \
	    wine $(BUILD)/simhost.exe --fresh --delay $(DEMO_DELAY) tools/simhost/demo.txt

test: build
	$(SESSION) $(BUILD) \
	    ctest --test-dir $(BUILD) --output-on-failure --no-tests=error -j $(JOBS)

bench: build
	$(SESSION) $(BUILD) wine $(BUILD)/bench.exe

screenshot: build
	sh tools/screenshot.sh $(BUILD) docs/dialog.png

clean:
	rm -rf $(BUILD)
