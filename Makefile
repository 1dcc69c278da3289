# Shortcuts over the two scripts and CMake.
.PHONY: run test fuzz bench
run:
	./run.sh
test:
	./test.sh
fuzz:
	scripts/fuzz.sh
bench:
	bench/run.sh
