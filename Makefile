# The two commands of the README:
#   make        set-up (installs what is missing), builds build/Tarvimotor.dll
#               and the host simulator, then runs the demo session on it
#   make test   set-up and both builds (GNU: build/, LLVM: build-llvm/), checks
#               that a second build gives the same DLLs, then the whole test
#               suite under Wine against each DLL
# More:
#   make test T=REGEX  both builds, then only the tests whose names match
#                    REGEX, against each DLL; no rebuild check, and no DLL
#                    noted as passed for make dist (not all tests ran)
#   make build       set-up and the GNU build only
#   make llvm        set-up and the LLVM build of the DLL only
#   make dist        the release archive build/dist/Tarvimotor-VERSION-win32.zip
#                    of build/Tarvimotor.dll, once make test has passed on it
#   make bench       the benchmark
#   make screenshot  a new picture of the dialog for the README
#   make check-debian13  (root) the two commands above on a fresh Debian 13
#                    tree in build/debian13, as root and as a normal user
#   V=1              with any of them: the whole output of the set-up,
#                    configure and build steps as it comes, and the build's
#                    commands; without it, each says in a line where its log is
BUILD := build
LLVM_BUILD := build-llvm
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
V ?= 0
verbose := $(filter-out 0,$(V))
# Each step runs through step.sh, which passes on a HUP that make takes, as
# make itself passes on a TERM (exec: the TERM reaches step.sh, not a shell
# between). Paths are quoted with ' (the folders target refuses a path that
# holds one).
step = exec sh scripts/step.sh "$$PPID"
# step_logged LOG WORDS COMMAND: the output in LOG, WORDS said instead;
# with V=1, the output as it comes.
step_logged = $(step) '$(if $(verbose),,$(1))' '$(if $(verbose),,$(2) (log: $(1)))' $(3)
SESSION := $(step) '' '' sh scripts/wine-session.sh
# Where a display is there to watch, the demo waits a little before each
# step in the dialog.
DEMO_DELAY := $(if $(DISPLAY),400,0)
# No "Entering directory" lines from the builds' own make runs.
MAKEFLAGS += --no-print-directory

# Configures build tree $(1) with options $(2) unless a configure of it went
# through: only that writes cmake_install.cmake. What a failed one left (its
# cache, its compiler checks) is removed first, so that the next make tries
# again from the start. So is the configure of a tree made for other
# folders, as a copied or moved checkout holds it (its build would build
# the sources of the folder it was copied from, or fail after a move): the
# cache names the source folder and the tree it was made for, which must be
# these very folders (-ef: the same folder, by whatever path).
configure = if [ -f '$(1)/CMakeCache.txt' ]; then \
	    made_for=$$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' '$(1)/CMakeCache.txt'); \
	    made_in=$$(sed -n 's/^CMAKE_CACHEFILE_DIR:INTERNAL=//p' '$(1)/CMakeCache.txt'); \
	    if { [ -n "$$made_for" ] && [ ! "$$made_for" -ef . ]; } || { [ -n "$$made_in" ] && [ ! "$$made_in" -ef '$(1)' ]; }; then \
	        echo "$(1) was configured for the sources in $$made_for: as this checkout or $(1) was copied or moved, it is configured anew."; \
	        rm -rf '$(1)/CMakeCache.txt' '$(1)/CMakeFiles'; \
	    fi; \
	fi; \
	if [ ! -f '$(1)/CMakeCache.txt' ] || [ ! -f '$(1)/cmake_install.cmake' ]; then \
	    rm -rf '$(1)/CMakeCache.txt' '$(1)/CMakeFiles' && mkdir -p '$(1)' && \
	    $(call step_logged,$(1)/configure.log,Configuring $(1),cmake -S . -B '$(1)' $(2)); \
	fi
# Builds target $(2) of tree $(1), saying $(3).
compile = $(call step_logged,$(1)/build.log,$(3),cmake --build '$(1)' --target $(2) -j $(JOBS) $(if $(verbose),--verbose))
build_words = Building the DLL, the simulator and the tests in $(BUILD)
llvm_words = Building the DLL with LLVM in $(LLVM_BUILD)

.PHONY: all folders setup build llvm demo test test-selection dist bench screenshot check-debian13 clean

# make ends saying, in one line, what it built and what to run next.
all: demo
	@echo 'Built $(BUILD)/Tarvimotor.dll, the plug-in to copy into the host'"'"'s plug-in folder, and $(BUILD)/simhost.exe; to see the demo again: make demo'

# A path that the resource compiler cannot take (a single quote) is refused
# at the start, and so is a TMPDIR that names no folder (the compilers make
# their files there; a Wine session runs without it).
folders:
ifneq ($(findstring ',$(CURDIR)$(BUILD)$(LLVM_BUILD)),)
	@echo "The path of this checkout or of a build folder holds a single quote ('), which the resource compiler cannot take: use a folder without one." >&2; exit 1
endif
	@if [ -n "$${TMPDIR:-}" ] && [ ! -d "$$TMPDIR" ]; then \
	    echo "TMPDIR names $$TMPDIR, which is no folder: create it, or unset TMPDIR." >&2; exit 1; \
	fi

setup: folders
	@$(step) '' '' sh scripts/setup.sh '$(BUILD)/setup.log' $(if $(verbose),--verbose)

build: setup
	@$(call configure,$(BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DCMAKE_BUILD_TYPE=Release)
	@$(call compile,$(BUILD),all,$(build_words))

llvm: setup
	@$(call configure,$(LLVM_BUILD),-DCMAKE_TOOLCHAIN_FILE=cmake/llvm-i686.cmake -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF)
	@$(call compile,$(LLVM_BUILD),Tarvimotor,$(llvm_words))

# The demo, the archive and the benchmark build in their session, with its
# lock (as make test does): while another session runs on the build folder
# (make test), they refuse at once instead of building under it.
demo: setup
	@mkdir -p '$(BUILD)'
	@$(SESSION) --use-display --first '$(MAKE) build' '$(BUILD)' sh tools/simhost/demo.sh '$(BUILD)' $(DEMO_DELAY)

# The session's lock first: a second make test on this checkout refuses
# before it builds anything. The rebuilds and the two passes run side by side.
# T reaches the runner as it was written ($(value T): make would expand a $
# in it, as the $| of '^Foo$|Bar'), quoted with ' for the shell. A T given
# on the command line that holds nothing (T=' ', which make takes as empty)
# is refused: it would select no test, or, left out, all of them.
only = $(strip $(value T))
test: test-selection setup
	@mkdir -p '$(BUILD)'
	@$(SESSION) --first '$(MAKE) build llvm' '$(BUILD)' \
	    sh scripts/run-tests.sh $(if $(verbose),--verbose )$(if $(only),--only '$(subst ','\'',$(value T))',--reproducible) '$(BUILD)' $(JOBS) '$(LLVM_BUILD)/Tarvimotor.dll'

test-selection:
ifeq ($(origin T)$(only),command line)
	@echo "T is empty: give make test T=REGEX a regular expression of test names, or leave T out to run every test." >&2; exit 2
endif

# make-dist.sh itself, not the build's dist target, so that a refusal is its
# one line alone.
dist: setup
	@mkdir -p '$(BUILD)'
	@$(SESSION) --first '$(MAKE) build' '$(BUILD)' sh scripts/make-dist.sh '$(BUILD)/dist-contents.cmake' '$(BUILD)/Tarvimotor.dll' \
	    '$(BUILD)/passed-dlls.sha256' '$(BUILD)/dist'

bench: setup
	@mkdir -p '$(BUILD)'
	@$(SESSION) --first '$(MAKE) build' '$(BUILD)' wine '$(BUILD)/bench.exe'

screenshot: build
	@$(step) '' '' sh scripts/screenshot.sh '$(BUILD)' docs/dialog.png

check-debian13: folders
	@$(step) '' '' sh scripts/check-debian13.sh '$(BUILD)/debian13'

clean: folders
	rm -rf '$(BUILD)' '$(LLVM_BUILD)'
