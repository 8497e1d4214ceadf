# Wraps CMake so that nobody needs to know it. Targets:
#   make            release build into build/ (build/leximill, build/lexiseek, build/browsit)
#   make check      build and run every test, then again under ASan + UBSan (build-asan/)
#   make bench      build and run the benchmarks (build-bench/)
#   make fuzz       build the libFuzzer targets with clang and run each for FUZZ_SECONDS
#   make soak       the crash-safety loop of the indexer, SOAK_KILLS rounds (default 1000;
#                   make check runs 50)
#   make demo       build, index /usr/share/common-licenses and search it (writes only in build/)
#   make install    install the programs under PREFIX (default /usr/local)
# Every target that builds first installs missing packages (scripts/deps.sh).
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
FUZZ_SECONDS ?= 60
SOAK_KILLS ?= 1000
CMAKE ?= cmake

.PHONY: all deps build check test test-asan bench fuzz soak install demo clean

all: build

deps:
	@bash scripts/deps.sh

build: deps
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
	$(CMAKE) --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLEXI_SANITIZE=ON
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS)

check: test test-asan

bench: deps
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DLEXI_BENCH=ON -DLEXI_TESTS=OFF
	$(CMAKE) --build build-bench -j $(JOBS)
	@for b in build-bench/bench/*_bench; do echo "== $$b"; $$b || exit 1; done

fuzz:
	CC=clang CXX=clang++ $(CMAKE) -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLEXI_FUZZ=ON -DLEXI_TESTS=OFF
	$(CMAKE) --build build-fuzz -j $(JOBS)
	@# Absolute corpus paths: a target may change its working directory to a fixture drive.
	@for f in $(CURDIR)/build-fuzz/tests/fuzz/*_fuzz; do \
	  n=$$(basename $$f); mkdir -p $(CURDIR)/build-fuzz/corpus/$$n; \
	  echo "== $$n for $(FUZZ_SECONDS) s"; \
	  seeds=$(CURDIR)/tests/fuzz/seeds/$$n; [ -d $$seeds ] || seeds=; \
	  $$f -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	    $(CURDIR)/build-fuzz/corpus/$$n $$seeds || exit 1; \
	done

demo: build
	bash scripts/demo.sh build

soak: build
	SOAK_KILLS=$(SOAK_KILLS) sh tests/indexer/soak.sh build

install: build
	install -d $(DESTDIR)$(PREFIX)/bin
	install -m 755 build/leximill build/lexiseek build/browsit $(DESTDIR)$(PREFIX)/bin/

clean:
	rm -rf build build-asan build-bench build-fuzz
