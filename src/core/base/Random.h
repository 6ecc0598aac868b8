#pragma once

// An integer range over the process-wide generator (RandomSource: the numbers of srand/rand).
// Every construction reseeds that generator from the clock in whole seconds, so objects made in
// the same second draw the same numbers; seeding through any Random reseeds them all.
class Random
{
  public:
    int max;
    int min;

    Random();                 // range [0, 1]
    Random(int min, int max); // range [min, max]

    void setRange(int min, int max); // no reseed
    void seed(unsigned value);       // as srand(value)
    int nextInt();                   // in [min, max]; min when max < min
    float nextFloat();               // in [min, max)
    double nextDouble();             // in [min, max)
    int nextBool();                  // 0 or 1

    // Reseeds with the clock's current second, as every constructor does.
    static void reseedFromClock();
};
