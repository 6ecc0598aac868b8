// The owner of SDL handles frees each handle once: when it goes, is reset or is given another.
#include "graphics/SdlHandle.h"

#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace
{

std::vector<int*> freed;
void recordFree(int* handle)
{
    freed.push_back(handle);
}
using Handle = SdlHandle<int, recordFree>;

TEST(SdlHandleTest, FreesEachHandleExactlyOnce)
{
    freed.clear();
    int a = 0, b = 0, c = 0;
    {
        Handle first(&a);
        EXPECT_EQ(&a, first.get());
        first.reset(&b); // frees a
        EXPECT_EQ(std::vector<int*>{&a}, freed);

        Handle second(std::move(first)); // hands b over, frees nothing
        EXPECT_EQ(nullptr, first.get());
        EXPECT_EQ(&b, static_cast<int*>(second));
        EXPECT_EQ(1u, freed.size());

        Handle third(&c);
        third = std::move(second); // frees c, takes b
        EXPECT_EQ((std::vector<int*>{&a, &c}), freed);
        EXPECT_EQ(&b, third.get());

        Handle empty;
        empty.reset(); // nothing held, nothing freed
        EXPECT_EQ(2u, freed.size());
    } // b goes with its last owner; the moved-from owners free nothing
    EXPECT_EQ((std::vector<int*>{&a, &c, &b}), freed);
}

} // namespace
