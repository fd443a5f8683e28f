# make run   - install what is missing, build, start Kelvarin
# make test  - install what is missing, build, run every test
# make check-deps - after the builds, prove that the install script installs all they read
# make bench - build and run the benchmarks
# make soak  - long runs of kelvarin-cli and of the window, checked for memory growth
# make verify-math - the extended ln and e^x against MPFR on 100+ million arguments each, on every
#                    path of the batches the processor has (long)
# make install PREFIX=/some/where - install the programs, help pages, examples and desktop files
# make docs  - build the manual to build/docs/html (Sphinx, warnings as errors)
# make deb   - the Debian package build/kelvarin_VERSION_amd64.deb, checked by lintian

BUILD_DIR ?= build
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
JOBS ?= $(shell nproc)

PREFIX ?= /usr/local

FUZZ_SECONDS ?= 60
SOAK_STEPS ?=
VERIFY_MATH_SAMPLES ?= 60000000
SANITIZE_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
	LSAN_OPTIONS=suppressions=$(CURDIR)/tests/sanitizers/lsan.supp:print_suppressions=0 \
	UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

.PHONY: all deps configure build run test check-deps build-sanitize test-sanitize fuzz bench soak verify-math \
	install docs deb clean

all: build

deps:
	@./scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) -G Ninja $(CMAKE_FLAGS) > /dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	./$(BUILD_DIR)/kelvarin

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

# Every file each existing build read from outside the project comes from a listed package.
check-deps:
	@./scripts/check-deps.sh $(wildcard $(BUILD_DIR) build-asan build-tsan build-fuzz)

# Every test with AddressSanitizer and UndefinedBehaviorSanitizer, then the engine's tests (the
# threaded step among them) with ThreadSanitizer. The Python module stays out: an instrumented
# module cannot load into Debian's uninstrumented interpreter, and the core it binds is tested
# here through the C++ tests.
build-sanitize: deps
	@cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKELVARIN_SANITIZE=address,undefined -DKELVARIN_BUILD_BENCHMARKS=OFF \
		-DKELVARIN_BUILD_PYTHON=OFF > /dev/null
	@cmake --build build-asan -j $(JOBS)
	@cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARIN_SANITIZE=thread \
		-DKELVARIN_BUILD_UI=OFF -DKELVARIN_BUILD_CLI=OFF -DKELVARIN_BUILD_BENCHMARKS=OFF > /dev/null
	@cmake --build build-tsan -j $(JOBS) --target engine_test

test-sanitize: build-sanitize
	cd build-asan && $(SANITIZE_ENV) ctest --output-on-failure -j $(JOBS)
	TSAN_OPTIONS=halt_on_error=1 ./build-tsan/tests/engine_test

# Each fuzz program for FUZZ_SECONDS, starting from the stored inputs; new inputs it finds stay
# in build-fuzz, crashing ones in build-fuzz/artifacts.
fuzz: deps
	@CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DKELVARIN_SANITIZE=address,undefined -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link \
		-DKELVARIN_BUILD_FUZZERS=ON -DKELVARIN_BUILD_TESTS=OFF -DKELVARIN_BUILD_UI=OFF \
		-DKELVARIN_BUILD_CLI=OFF -DKELVARIN_BUILD_BENCHMARKS=OFF -DKELVARIN_BUILD_PYTHON=OFF \
		> /dev/null
	@cmake --build build-fuzz -j $(JOBS)
	@mkdir -p build-fuzz/artifacts
	@for target in scene_record number_text start_file comment_file history_file; do \
		mkdir -p build-fuzz/corpus/$$target; \
		echo "fuzzing $$target for $(FUZZ_SECONDS) s"; \
		$(SANITIZE_ENV) ./build-fuzz/fuzz/fuzz_$$target build-fuzz/corpus/$$target \
			tests/fuzz/corpus/$$target -max_total_time=$(FUZZ_SECONDS) -timeout=10 \
			-rss_limit_mb=2048 -artifact_prefix=build-fuzz/artifacts/$$target- \
			-print_final_stats=1 > build-fuzz/$$target.log 2>&1 \
			|| { tail -n 40 build-fuzz/$$target.log; exit 1; }; \
		grep -E "^(Done|stat::number_of_executed_units|stat::peak_rss_mb)" build-fuzz/$$target.log; \
	done

bench: build
	./$(BUILD_DIR)/kelvarin-bench
	./$(BUILD_DIR)/kelvarin-window-bench
	./$(BUILD_DIR)/kelvarin-render-bench
	QT_QPA_PLATFORM=offscreen ./$(BUILD_DIR)/kelvarin-listing-bench

# SOAK_STEPS="CLI WINDOW" sets the two runs' steps (default 100000 and 10000).
soak: build
	./$(BUILD_DIR)/kelvarin-soak $(SOAK_STEPS)

# The xmath tests with a hundred times the random arguments of make test: over 100 million per
# function, bit for bit against MPFR, on each path of the batches' first stage that this
# processor has (status 77: the processor lacks the path). A quarter of an hour or more a path.
# VERIFY_MATH_SAMPLES sets the arguments per sweep for a shorter check.
verify-math: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target xmath_test
	@for path in baseline avx2 avx512; do \
		echo "== $$path"; \
		KELVARIN_XMATH_PATH=$$path KELVARIN_XMATH_SAMPLES=$(VERIFY_MATH_SAMPLES) \
			./$(BUILD_DIR)/tests/xmath_test; \
		status=$$?; \
		if [ $$status -eq 77 ]; then echo "$$path: not on this processor, skipped"; \
		elif [ $$status -ne 0 ]; then exit $$status; fi; \
	done

docs: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS) --target docs
	@echo "The manual: $(BUILD_DIR)/docs/html/index.html"

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Everything make install installs, under /usr, with the manual pages, the copyright and the
# changelog; the libraries it needs found by dpkg-shlibdeps. lintian stops it on an error.
deb: build
	@rm -f $(BUILD_DIR)/kelvarin_*.deb
	cd $(BUILD_DIR) && cpack -G DEB
	lintian --fail-on error $(BUILD_DIR)/kelvarin_*_amd64.deb

clean:
	rm -rf $(BUILD_DIR)
