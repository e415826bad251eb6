# The two commands of the README:
#   make        set-up (installs what is missing), builds build/Tarvimotor.dll
#               and the host simulator, then runs the demo session on it
#   make test   set-up and both builds (GNU: build/, LLVM: build-llvm/), checks
#               that a second build gives the same DLLs, then the whole test
#               suite under Wine against each DLL
# More:
#   make build       set-up and the GNU build only
#   make llvm        set-up and the LLVM build of the DLL only
#   make dist        the release archive build/dist/Tarvimotor-VERSION-win32.zip
#                    of build/Tarvimotor.dll, once make test has passed on it
#   make bench       the benchmark
#   make screenshot  a new picture of the dialog for the README
#   make check-debian13  (root) the two commands above on a fresh Debian 13
#                    tree in build/debian13, as root and as a normal user
BUILD := build
LLVM_BUILD := build-llvm
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
SESSION := sh cmake/wine-session.sh
# Where a display is there to watch, the demo waits a little before each
# step in the dialog.
DEMO_DELAY := $(if $(DISPLAY),400,0)
# No "Entering directory" lines from the builds' own make runs.
MAKEFLAGS += --no-print-directory

# Configures build tree $(1) with options $(2) unless a configure of it went
# through: only that writes cmake_install.cmake. What a failed one left (its
# cache, its compiler checks) is removed first, so that the next make tries
# again from the start.
configure = if [ ! -f $(1)/CMakeCache.txt ] || [ ! -f $(1)/cmake_install.cmake ]; then \
	    rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles && cmake -S . -B $(1) $(2); \
	fi

.PHONY: all setup build llvm demo test dist bench screenshot check-debian13 clean

all: demo

setup:
	@sh cmake/setup.sh

build: setup
	@$(call configure,$(BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release)
	cmake --build $(BUILD) -j $(JOBS)

llvm: setup
	@$(call configure,$(LLVM_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/llvm-i686.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	cmake --build $(LLVM_BUILD) --target Tarvimotor -j $(JOBS)

demo: build
	@$(SESSION) --use-display $(BUILD) sh tools/simhost/demo.sh $(BUILD) $(DEMO_DELAY)

# The session's lock first: a second make test on this checkout refuses
# before it builds anything. The rebuilds and the two passes run side by side.
test: setup
	@mkdir -p $(BUILD)
	$(SESSION) --first '$(MAKE) build llvm' $(BUILD) \
	    sh cmake/run-tests.sh --reproducible $(BUILD) $(JOBS) $(LLVM_BUILD)/Tarvimotor.dll

dist: build
	@$(SESSION) $(BUILD) cmake --build $(BUILD) --target dist

bench: build
	$(SESSION) $(BUILD) wine $(BUILD)/bench.exe

screenshot: build
	sh tools/screenshot.sh $(BUILD) docs/dialog.png

check-debian13:
	@sh cmake/check-debian13.sh $(BUILD)/debian13

clean:
	rm -rf $(BUILD) $(LLVM_BUILD)
