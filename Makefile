# Set-up of a fresh Debian 12 machine: `make run` or `make test`.
BUILD      ?= build
ASAN_BUILD ?= build-asan
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 600
JOBS       ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: all deps configure build run test test-asan test-tsan bench fuzz clean

all: build

deps:
	@./scripts/install-deps

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(CMAKE_ARGS)

configure: deps $(BUILD)/build.ninja

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/src/app/tillwise

# Every test of the release build (GUI tests on Qt's offscreen platform), then the core tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, and the engine's tests, which run
# on several threads, under ThreadSanitizer.
test: build test-asan test-tsan
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTILLWISE_GUI=OFF \
	      -DTILLWISE_SANITIZE=ON -DTILLWISE_BENCH=OFF $(CMAKE_ARGS)

test-asan: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
	    ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# The engine's tests under ThreadSanitizer (optimised, so the runs stay quick), on the threads the
# machine gives and on three, and the data module's tests of the rate table read on its helper
# thread.
$(TSAN_BUILD)/build.ninja:
	cmake -S . -B $(TSAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTILLWISE_GUI=OFF \
	      -DTILLWISE_TSAN=ON -DTILLWISE_BENCH=OFF $(CMAKE_ARGS)

test-tsan: deps $(TSAN_BUILD)/build.ninja
	cmake --build $(TSAN_BUILD) -j $(JOBS) --target engine_tests data_tests
	TSAN_OPTIONS=halt_on_error=1 ./$(TSAN_BUILD)/tests/engine/engine_tests
	TSAN_OPTIONS=halt_on_error=1 TILLWISE_THREADS=3 ./$(TSAN_BUILD)/tests/engine/engine_tests
	TSAN_OPTIONS=halt_on_error=1 ./$(TSAN_BUILD)/tests/data/data_tests --gtest_filter='*RateTableLoading*'

bench: build
	@for b in $(BUILD)/bench/bench_*; do [ -f "$$b" ] && [ -x "$$b" ] || continue; \
	    echo "== $$b"; $$b --benchmark_repetitions=5 --benchmark_report_aggregates_only=true; done

# The fuzz targets (clang, libFuzzer, ASan, UBSan), each for FUZZ_SECONDS from a seed corpus:
# opening scenario files (valid files of every version) with inputs up to 64 KB, then again with
# inputs up to 16 MB, long enough for a stored row count that once asked for gigabytes; and
# reading data packets. Findings are written to $(FUZZ_BUILD)/findings.
FUZZ_FLAGS = -max_total_time=$(FUZZ_SECONDS) -timeout=10 -rss_limit_mb=2048 \
             -artifact_prefix=$(FUZZ_BUILD)/findings/ -print_final_stats=1
fuzz: deps
	cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DCMAKE_CXX_COMPILER=clang++ $(CMAKE_ARGS)
	cmake --build $(FUZZ_BUILD) -j $(JOBS) \
	      --target scenario_file_fuzzer data_packet_fuzzer scenario_file_seeds
	mkdir -p $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/corpus-packets $(FUZZ_BUILD)/corpus-large \
	         $(FUZZ_BUILD)/findings
	$(FUZZ_BUILD)/scenario_file_seeds $(FUZZ_BUILD)/corpus $(FUZZ_BUILD)/corpus-packets \
	    $(FUZZ_BUILD)/corpus-large
	$(FUZZ_BUILD)/scenario_file_fuzzer $(FUZZ_FLAGS) -max_len=65536 $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/scenario_file_fuzzer $(FUZZ_FLAGS) -max_len=16777216 \
	    $(FUZZ_BUILD)/corpus-large $(FUZZ_BUILD)/corpus
	$(FUZZ_BUILD)/data_packet_fuzzer $(FUZZ_FLAGS) -max_len=65536 $(FUZZ_BUILD)/corpus-packets

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(TSAN_BUILD)
