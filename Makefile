# make run: set up, build and do a console measuring run.  make test: set up, build, test.
# make sanitize: the test suite under ASan+UBSan and under TSan (build-asan/, build-tsan/).
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build deps clean sanitize

deps:
	bash scripts/install-deps.sh $(CURDIR)/$(BUILD)/lib

build: deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/quorvalen --repeats 3

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS) --timeout 600

# The machine is usually shared while this runs: 3 jobs unless JOBS is given.
sanitize:
	bash scripts/sanitize.sh $(if $(filter file,$(origin JOBS)),3,$(JOBS))

clean:
	rm -rf $(BUILD)

# Makes the committed car model data/wagen.bin again from its generator, byte for byte.
.PHONY: wagen
wagen: build
	./$(BUILD)/wagenbau data/wagen.bin images/logo.png

# Draws the committed logo and window icons in images/ again, byte for byte.
.PHONY: bilder
bilder: build
	./$(BUILD)/quorvalen-bilder images
