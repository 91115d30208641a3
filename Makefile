# make run        install what is missing, build, start the program
# make demo       the program talking to a simulated Kestil (no device needed)
# make test       install what is missing, build, run every test through CTest
# make test-asan  the same tests in a separate build with ASan and UBSan
# make fuzz       build the libFuzzer targets with clang and run each for a bounded time

JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=
FUZZ_SECONDS ?= 30

.PHONY: all deps build run demo test build-asan test-asan fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B build $(CMAKE_FLAGS)
	cmake --build build -j $(JOBS)

run: build
	./build/bin/NivlenConfigurator

demo: build
	bash scripts/demo.sh "$(CURDIR)/build"

test: build
	cd build && ctest --output-on-failure -j $(JOBS)

build-asan: deps
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKESTIL_SANITIZE=ON $(CMAKE_FLAGS)
	cmake --build build-asan -j $(JOBS)

test-asan: build-asan
	cd build-asan && ctest --output-on-failure -j $(JOBS)

# A separate clang build of the fuzz targets only; each runs FUZZ_SECONDS under ASan and UBSan.
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKESTIL_FUZZ=ON -DKESTIL_FUZZ_SECONDS=$(FUZZ_SECONDS) $(CMAKE_FLAGS)
	cmake --build build-fuzz -j $(JOBS)
	cd build-fuzz && ctest --output-on-failure -L fuzz -j $(JOBS)

clean:
	rm -rf build build-asan build-fuzz
