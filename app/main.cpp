#include <cstdio>

int main() { std::puts("pillarleap"); return 0; }
