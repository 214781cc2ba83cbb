# Glossmith: `make run` starts the editor, `make test` runs every test.
# Both install whatever is missing first: `make run` what building and running the editor needs, `make test`
# that and the test tools (scripts/install-deps.sh; Debian packages through apt-get, npm packages from
# package-lock.json).

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
HOST_BIN := $(BUILD_DIR)/host/glossmith

.PHONY: all deps deps-run configure configure-run build build-app run test test-unit test-host test-browser test-e2e bench bench-model bench-typing bench-whole bench-find bench-text bench-fonts clean

all: build

CMAKE_CONFIGURE = cmake -S host -B $(BUILD_DIR)/host -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

# Everything the tests need too.
deps:
	@bash scripts/install-deps.sh test

# Only what building and running the editor needs.
deps-run:
	@bash scripts/install-deps.sh run

configure: deps
	@$(CMAKE_CONFIGURE)

configure-run: deps-run
	@$(CMAKE_CONFIGURE)

build: configure
	@cmake --build $(BUILD_DIR)/host -j $(JOBS) -- --no-print-directory

# The editor alone, without the test programs or their packages.
build-app: configure-run
	@cmake --build $(BUILD_DIR)/host -j $(JOBS) --target glossmith -- --no-print-directory

run: build-app
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "No display found: starting Glossmith under xvfb-run"; \
	  xvfb-run -a -s "-screen 0 1600x1000x24" $(HOST_BIN); \
	else \
	  $(HOST_BIN); \
	fi

test: build
	@bash scripts/run-tests.sh

test-unit:
	node --test tests/unit/

test-host:
	ctest --test-dir $(BUILD_DIR)/host --output-on-failure --no-tests=error -j $(JOBS)

test-browser:
	node --test --test-concurrency=4 tests/browser/

# One display with a window manager for the whole run; the files run one at a time because their
# windows share that display.
test-e2e:
	xvfb-run -a -s "-screen 0 1600x1000x24" sh -c 'openbox >/dev/null 2>&1 & wm=$$!; sleep 0.5; \
	  node --test --test-concurrency=1 tests/e2e/; rc=$$?; kill $$wm 2>/dev/null; exit $$rc'

bench: bench-model bench-typing bench-whole bench-find bench-text bench-fonts

bench-model:
	node bench/modelBench.mjs

bench-typing: build
	node bench/typingBench.mjs
	xvfb-run -a -s "-screen 0 1600x1000x24" node bench/hostTypingBench.mjs

bench-whole: build
	xvfb-run -a -s "-screen 0 1600x1000x24" node bench/wholeEditBench.mjs --rounds=3

bench-find: build
	node bench/findBench.mjs
	xvfb-run -a -s "-screen 0 1600x1000x24" node bench/findBench.mjs --host

bench-text: build
	node bench/textToolsBench.mjs
	xvfb-run -a -s "-screen 0 1600x1000x24" node bench/textToolsBench.mjs --host

bench-fonts: build
	node bench/fontBench.mjs
	xvfb-run -a -s "-screen 0 1600x1000x24" node bench/hostFontBench.mjs

clean:
	rm -rf $(BUILD_DIR)
