// The shipped assets: every file the game loads is there, opens with the real
// SDL libraries, and has the frame counts, sizes, colours and sound the game
// relies on. Runs in the data directory, as the game does.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <ostream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace
{

std::string framePath(const std::string& dir, int n)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return "images/" + dir + buf + ".png";
}

bool fileExists(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

std::vector<unsigned char> readFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};

// A picture's pixels as 8-bit RGB, read through a 32-bit copy of the surface.
class Pixels
{
  public:
    explicit Pixels(SDL_Surface* src)
    {
        SDL_Surface* fmt =
            SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
        SDL_Surface* rgb = SDL_ConvertSurface(src, fmt->format, SDL_SWSURFACE);
        SDL_FreeSurface(fmt);
        w = rgb->w;
        h = rgb->h;
        data.resize(static_cast<size_t>(w) * h);
        SDL_LockSurface(rgb);
        for (int y = 0; y < h; ++y) {
            const auto* row =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
            for (int x = 0; x < w; ++x) {
                const Uint32 p = row[x];
                data[static_cast<size_t>(y) * w + x] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF),
                                                        int(p & 0xFF)};
            }
        }
        SDL_UnlockSurface(rgb);
        SDL_FreeSurface(rgb);
    }
    Rgb at(int x, int y) const { return data[static_cast<size_t>(y) * w + x]; }
    int w = 0, h = 0;
    std::vector<Rgb> data;
};

bool isKey(const Rgb& c)
{
    return c.r == 255 && c.g == 0 && c.b == 255;
}

// Exact in RGB565: a channel is a multiple of the 16-bit step or full on.
bool exact565(const Rgb& c)
{
    return (c.r % 8 == 0 || c.r == 255) && (c.g % 4 == 0 || c.g == 255) && (c.b % 8 == 0 || c.b == 255);
}

// Opaque pixels must not turn into the key when the picture is converted to 16 bits.
bool becomesKey(const Rgb& c)
{
    return (c.r >> 3) == 31 && (c.g >> 2) == 0 && (c.b >> 3) == 31;
}

double luminance(const Rgb& c)
{
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const Rgb& a, const Rgb& b)
{
    double la = luminance(a), lb = luminance(b);
    if (la < lb)
        std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

class SdlEnvironment : public ::testing::Environment
{
  public:
    void SetUp() override
    {
        // headless unless the caller chose drivers
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(0, chdir(HELIXIR_DATA_DIR)) << "cannot enter " << HELIXIR_DATA_DIR;
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) << SDL_GetError();
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
    }
    void TearDown() override
    {
        TTF_Quit();
        SDL_Quit();
    }
};

const auto* const sdlEnvironment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

// ---------------------------------------------------------------- pictures

struct Animation {
    const char* dir; // under images/
    int frames;
    int w, h; // 0: any size, the same for every frame
};

void PrintTo(const Animation& a, std::ostream* os)
{
    *os << a.dir;
}

const Animation kAnimations[] = {
    {"red/", 14, 16, 16},  {"green/", 14, 16, 16}, {"blue/", 14, 16, 16},  {"p1/", 10, 24, 24},
    {"sea/", 4, 320, 240}, {"plague/", 6, 0, 0},   {"mutation/", 4, 0, 0}, {"avatars/team/", 5, 0, 0},
};

const char* const kAvatars[] = {"sdl.png",    "mixer.png",    "ttf.png",    "image.png",   "freetype.png",
                                "libpng.png", "terminus.png", "debian.png", "unknown.png", "compat.gif",
                                "mikmod.gif", "xiph.jpg",     "dejavu.jpg"};

std::vector<std::string> allPictures()
{
    std::vector<std::string> paths = {"images/title2.png", "images/gp2xsplash.png", "images/arrow.png"};
    for (const auto& a : kAnimations)
        for (int i = 1; i <= a.frames; ++i)
            paths.push_back(framePath(a.dir, i));
    for (const char* a : kAvatars)
        paths.push_back(std::string("images/avatars/") + a);
    return paths;
}

class PictureTest : public ::testing::TestWithParam<std::string>
{
};

TEST_P(PictureTest, LoadsWithExactColours)
{
    const std::string& path = GetParam();
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(nullptr, s) << path << ": " << IMG_GetError();
    const bool lossy = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    if (!lossy) {
        Pixels px(s);
        int bad = 0, keyLike = 0;
        for (const auto& c : px.data) {
            if (!exact565(c))
                ++bad;
            if (!isKey(c) && becomesKey(c))
                ++keyLike;
        }
        EXPECT_EQ(0, bad) << path << " has colours that change in 16 bits";
        EXPECT_EQ(0, keyLike) << path << " has opaque pixels that turn into the transparent key";
    }
    SDL_FreeSurface(s);
}

INSTANTIATE_TEST_SUITE_P(Shipped, PictureTest, ::testing::ValuesIn(allPictures()),
                         [](const ::testing::TestParamInfo<std::string>& p) {
                             std::string n = p.param.substr(7);
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

class AnimationTest : public ::testing::TestWithParam<Animation>
{
};

TEST_P(AnimationTest, HasItsFramesAllOfOneSize)
{
    const Animation& a = GetParam();
    int w0 = -1, h0 = -1;
    for (int i = 1; i <= a.frames; ++i) {
        SDL_Surface* s = IMG_Load(framePath(a.dir, i).c_str());
        ASSERT_NE(nullptr, s) << framePath(a.dir, i);
        if (w0 < 0) {
            w0 = s->w;
            h0 = s->h;
        }
        EXPECT_EQ(w0, s->w) << framePath(a.dir, i);
        EXPECT_EQ(h0, s->h) << framePath(a.dir, i);
        SDL_FreeSurface(s);
    }
    if (a.w) {
        EXPECT_EQ(a.w, w0) << a.dir;
        EXPECT_EQ(a.h, h0) << a.dir;
    }
    // the game loads a fixed count: a frame beyond it would be a mistake
    EXPECT_FALSE(fileExists(framePath(a.dir, a.frames + 1))) << a.dir;
}

INSTANTIATE_TEST_SUITE_P(Shipped, AnimationTest, ::testing::ValuesIn(kAnimations),
                         [](const ::testing::TestParamInfo<Animation>& p) {
                             std::string n = p.param.dir;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

TEST(Pictures, ScreensAreFullSize)
{
    for (const char* p : {"images/title2.png", "images/gp2xsplash.png"}) {
        SDL_Surface* s = IMG_Load(p);
        ASSERT_NE(nullptr, s) << p;
        EXPECT_EQ(320, s->w) << p;
        EXPECT_EQ(240, s->h) << p;
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, ArrowFitsLeftOfThePauseMenu)
{
    // drawn at x 50 with the pause menu text at x 90
    SDL_Surface* s = IMG_Load("images/arrow.png");
    ASSERT_NE(nullptr, s);
    EXPECT_LE(s->w, 36);
    EXPECT_LE(s->h, 30);
    SDL_FreeSurface(s);
}

TEST(Pictures, BannersFitOnScreenAndCarryTheirText)
{
    // drawn at (100, 0); the texts go at (110, 115) in bip 16, about 120x19
    for (const Animation& a : {Animation{"plague/", 6, 0, 0}, Animation{"mutation/", 4, 0, 0}}) {
        for (int i = 1; i <= a.frames; ++i) {
            SDL_Surface* s = IMG_Load(framePath(a.dir, i).c_str());
            ASSERT_NE(nullptr, s);
            EXPECT_LE(100 + s->w, 320);
            ASSERT_GE(s->w, 10 + 122);
            ASSERT_GE(s->h, 115 + 20);
            Pixels px(s);
            int holes = 0;
            for (int y = 115; y < 135; ++y)
                for (int x = 10; x < 10 + 122; ++x)
                    if (isKey(px.at(x, y)))
                        ++holes;
            EXPECT_EQ(0, holes) << framePath(a.dir, i) << ": the text plate has see-through pixels";
            SDL_FreeSurface(s);
        }
    }
}

TEST(Pictures, AvatarsFitTheRightHalfOfTheCredits)
{
    // drawn at (160, 45) over the noise in x 155..315, bobbing between y 6 and 233
    std::vector<std::string> paths;
    for (const char* a : kAvatars)
        paths.push_back(std::string("images/avatars/") + a);
    for (int i = 1; i <= 5; ++i)
        paths.push_back(framePath("avatars/team/", i));
    for (const auto& p : paths) {
        SDL_Surface* s = IMG_Load(p.c_str());
        ASSERT_NE(nullptr, s) << p;
        EXPECT_GE(s->w, 96) << p;
        EXPECT_LE(160 + s->w, 316) << p;
        EXPECT_GE(s->h, 96) << p;
        EXPECT_LE(s->h, 200) << p;
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, ScoreLineStaysReadableOverTheSea)
{
    // orange (255, 128, 0) text at (5, 5), about 19 pixels high
    const Rgb orange{255, 128, 0};
    for (int i = 1; i <= 4; ++i) {
        SDL_Surface* s = IMG_Load(framePath("sea/", i).c_str());
        ASSERT_NE(nullptr, s);
        Pixels px(s);
        int poor = 0, total = 0;
        for (int y = 5; y < 24; ++y)
            for (int x = 5; x < 300; ++x, ++total) {
                Rgb c = px.at(x, y);
                if (isKey(c))
                    c = {255, 255, 255}; // the white fill shows through
                if (contrast(orange, c) < 3.0)
                    ++poor;
            }
        EXPECT_LT(poor, total / 50) << framePath("sea/", i);
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, TitleMenuAreaIsCalmBehindTheText)
{
    // white, red and green menu lines (bold, 24 px) at x 50, y 50..228 need the
    // 3:1 contrast of large text; pure blue cannot reach that on any dark
    // picture, so the area is kept near black for it
    SDL_Surface* s = IMG_Load("images/title2.png");
    ASSERT_NE(nullptr, s);
    Pixels px(s);
    const Rgb inks[] = {{255, 255, 255}, {255, 0, 0}, {0, 255, 0}};
    for (const Rgb& ink : inks) {
        int poor = 0, total = 0;
        for (int y = 50; y < 228; ++y)
            for (int x = 50; x < 200; ++x, ++total)
                if (contrast(ink, px.at(x, y)) < 3.0)
                    ++poor;
        EXPECT_LT(poor, total / 100) << "ink " << ink.r << "," << ink.g << "," << ink.b;
    }
    SDL_FreeSurface(s);
}

// ---------------------------------------------------------------- traits without colour vision

// The segment pictures of the three traits must stay apart for players with
// each common colour-vision deficiency. The pictures are seen through the
// simulation of Machado, Oliveira and Fernandes (2009) at full severity, in
// linear RGB, and compared pixel by pixel in CIELAB (D65, the 1976 distance):
// the mean over the pixels opaque in both pictures of the same frame number.
// Lightness alone (mean |dL*|) must differ too, for players who see none.

struct Vision {
    const char* name;
    double m[3][3]; // linear RGB in, linear RGB out; identity for normal vision
    double least;   // smallest mean distance allowed in any frame
};

const Vision kVisions[] = {
    {"normal", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 60.0},
    {"protanopia",
     {{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}},
     30.0},
    {"deuteranopia",
     {{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}},
     30.0},
    {"tritanopia",
     {{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}},
     30.0},
};
constexpr double kLeastLightness = 10.0;

struct Lab {
    double l, a, b;
};

double srgbToLinear(int v)
{
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
}

// The colour as seen with the vision, in CIELAB. The simulated colour is
// clipped to the RGB cube; encoding it to sRGB and decoding it again for the
// Lab conversion is the identity, so the linear values go on directly.
Lab seenAs(const Rgb& c, const Vision& v)
{
    const double in[3] = {srgbToLinear(c.r), srgbToLinear(c.g), srgbToLinear(c.b)};
    double lin[3];
    for (int i = 0; i < 3; ++i)
        lin[i] = std::clamp(v.m[i][0] * in[0] + v.m[i][1] * in[1] + v.m[i][2] * in[2], 0.0, 1.0);
    const double x = 0.4124564 * lin[0] + 0.3575761 * lin[1] + 0.1804375 * lin[2];
    const double y = 0.2126729 * lin[0] + 0.7151522 * lin[1] + 0.0721750 * lin[2];
    const double z = 0.0193339 * lin[0] + 0.1191920 * lin[1] + 0.9503041 * lin[2];
    auto f = [](double t) {
        constexpr double d = 6.0 / 29.0;
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29.0;
    };
    const double fx = f(x / 0.95047), fy = f(y / 1.0), fz = f(z / 1.08883);
    return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

struct TraitPair {
    const char* a;
    const char* b;
};

const TraitPair kTraitPairs[] = {{"red/", "blue/"}, {"red/", "green/"}, {"blue/", "green/"}};
constexpr int kSegmentFrames = 14;

// Mean distance between two pictures of the same size: CIELAB (lightnessOnly
// false) or |dL*| (true), over the pixels opaque in both. -1 if none are.
double meanDistance(const Pixels& p, const Pixels& q, const Vision& v, bool lightnessOnly)
{
    double sum = 0;
    int n = 0;
    for (size_t i = 0; i < p.data.size() && i < q.data.size(); ++i) {
        if (isKey(p.data[i]) || isKey(q.data[i]))
            continue;
        const Lab a = seenAs(p.data[i], v), b = seenAs(q.data[i], v);
        const double dl = a.l - b.l, da = a.a - b.a, db = a.b - b.b;
        sum += lightnessOnly ? std::fabs(dl) : std::sqrt(dl * dl + da * da + db * db);
        ++n;
    }
    return n ? sum / n : -1;
}

TEST(Pictures, TraitsStayApartForColourBlindPlayers)
{
    constexpr size_t kColumns = std::size(kVisions) + 1; // the visions, then lightness alone
    struct Miss {
        std::string where;
        double distance, least;
    };
    std::vector<Miss> misses;
    double table[std::size(kTraitPairs)][kColumns];
    for (size_t p = 0; p < std::size(kTraitPairs); ++p) {
        const TraitPair& pair = kTraitPairs[p];
        std::fill(std::begin(table[p]), std::end(table[p]), 1e9);
        for (int f = 1; f <= kSegmentFrames; ++f) {
            SDL_Surface* sa = IMG_Load(framePath(pair.a, f).c_str());
            SDL_Surface* sb = IMG_Load(framePath(pair.b, f).c_str());
            ASSERT_NE(nullptr, sa) << framePath(pair.a, f);
            ASSERT_NE(nullptr, sb) << framePath(pair.b, f);
            const Pixels pa(sa), pb(sb);
            SDL_FreeSurface(sa);
            SDL_FreeSurface(sb);
            ASSERT_EQ(pa.w, pb.w);
            ASSERT_EQ(pa.h, pb.h);
            for (size_t k = 0; k < kColumns; ++k) {
                const bool lightness = k == std::size(kVisions);
                const Vision& v = kVisions[lightness ? 0 : k];
                const double d = meanDistance(pa, pb, v, lightness);
                ASSERT_GE(d, 0) << framePath(pair.a, f) << " and " << framePath(pair.b, f)
                                << " share no pixel";
                const double least = lightness ? kLeastLightness : v.least;
                if (d < least)
                    misses.push_back({std::string(pair.a) + " and " + pair.b + " frame " + std::to_string(f) +
                                          ", " + (lightness ? "lightness" : v.name),
                                      d, least});
                table[p][k] = std::min(table[p][k], d);
            }
        }
    }
    // the least mean distance of each pair over the frames
    std::printf("%-12s", "pair");
    for (const Vision& v : kVisions)
        std::printf("%14s", v.name);
    std::printf("%14s\n", "lightness");
    for (size_t p = 0; p < std::size(kTraitPairs); ++p) {
        std::string name = std::string(kTraitPairs[p].a) + kTraitPairs[p].b;
        std::replace(name.begin(), name.end(), '/', ' ');
        std::printf("%-12s", name.c_str());
        for (double d : table[p])
            std::printf("%14.1f", d);
        std::printf("\n");
    }
    std::fflush(stdout);
    for (const Miss& m : misses)
        ADD_FAILURE() << m.where << ": " << m.distance << ", wanted at least " << m.least;
}

// ---------------------------------------------------------------- fonts

struct FontUse {
    const char* file;
    int size;
};

void PrintTo(const FontUse& f, std::ostream* os)
{
    *os << f.file << " at " << f.size;
}

const FontUse kFonts[] = {{"font/bip.ttf", 10},
                          {"font/bip.ttf", 16},
                          {"font/bip.ttf", 25},
                          {"font/Tessel.ttf", 24},
                          {"font/AlphaMaleModern.ttf", 16},
                          {"font/cube.ttf", 16}};

class FontTest : public ::testing::TestWithParam<FontUse>
{
};

TEST_P(FontTest, OpensAndRendersSolidText)
{
    const FontUse& f = GetParam();
    TTF_Font* font = TTF_OpenFont(f.file, f.size);
    ASSERT_NE(nullptr, font) << f.file << " " << f.size << ": " << TTF_GetError();
    SDL_Color white = {255, 255, 255, 0};
    SDL_Surface* text = TTF_RenderText_Solid(font, "Helixir 0123456789", white);
    ASSERT_NE(nullptr, text);
    // a real outline font at this size: text is about as tall as the size asks
    EXPECT_GE(text->h, f.size);
    EXPECT_LE(text->h, f.size * 2);
    int set = 0;
    SDL_LockSurface(text);
    for (int y = 0; y < text->h; ++y)
        for (int x = 0; x < text->w; ++x)
            if (static_cast<const Uint8*>(text->pixels)[y * text->pitch + x] != 0)
                ++set;
    SDL_UnlockSurface(text);
    EXPECT_GT(set, 20 * f.size) << "hardly any pixels drawn";
    SDL_FreeSurface(text);
    TTF_CloseFont(font);
}

INSTANTIATE_TEST_SUITE_P(Shipped, FontTest, ::testing::ValuesIn(kFonts),
                         [](const ::testing::TestParamInfo<FontUse>& p) {
                             std::string n = p.param.file + 5;
                             n = n.substr(0, n.size() - 4) + "_" + std::to_string(p.param.size);
                             return n;
                         });

struct Layout {
    const char* file;
    int size;
    const char* text;
    int maxWidth; // room from the text's x to the edge it must not cross
};

void PrintTo(const Layout& l, std::ostream* os)
{
    *os << '"' << l.text << "\" in " << l.file << " " << l.size;
}

const Layout kLayouts[] = {
    {"font/Tessel.ttf", 24, "Choose Your Helixir", 320 - 50},
    {"font/Tessel.ttf", 24, "Hi Scores", 230 - 50},     // main menu, clear of the title helix
    {"font/Tessel.ttf", 24, "Quit to Title", 250 - 90}, // inside the pause panel
    {"font/Tessel.ttf", 24, "Quit Game", 250 - 90},
    {"font/bip.ttf", 16, "Helixirs:3 Mult: 10X Score:0", 320 - 5 - 60}, // room for the score
    {"font/bip.ttf", 16, "THE PLAGUE!", 122},                           // the banner's text plate
    {"font/bip.ttf", 16, "MUTATION!!", 122},
    {"font/bip.ttf", 25, "Congratulations!", 320 - 70},
    {"font/bip.ttf", 10, "#10 WWW 9999999 ", 320 - 120}, // high-score line from x 120
};

class LayoutTest : public ::testing::TestWithParam<Layout>
{
};

TEST_P(LayoutTest, TextFitsItsPlace)
{
    const Layout& l = GetParam();
    TTF_Font* font = TTF_OpenFont(l.file, l.size);
    ASSERT_NE(nullptr, font);
    int w = 0, h = 0;
    ASSERT_EQ(0, TTF_SizeText(font, l.text, &w, &h));
    EXPECT_LE(w, l.maxWidth) << '"' << l.text << '"';
    TTF_CloseFont(font);
}

INSTANTIATE_TEST_SUITE_P(Shipped, LayoutTest, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout>& p) {
                             return "case" + std::to_string(p.index);
                         });

// ---------------------------------------------------------------- sounds and music

class MixerTest : public ::testing::Test
{
  protected:
    void SetUp() override { ASSERT_EQ(0, Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128)) << Mix_GetError(); }
    void TearDown() override { Mix_CloseAudio(); }
};

struct SoundUse {
    const char* file;
    double minSeconds, maxSeconds;
};

void PrintTo(const SoundUse& u, std::ostream* os)
{
    *os << u.file;
}

const SoundUse kSounds[] = {
    {"sounds/blurp.wav", 0.05, 0.5}, {"sounds/bloop.wav", 0.05, 0.5}, {"sounds/plague.wav", 0.4, 1.2}};

class SoundTest : public MixerTest, public ::testing::WithParamInterface<SoundUse>
{
};

TEST_P(SoundTest, LoadsAudibleAndWithoutClicks)
{
    const SoundUse& u = GetParam();
    Mix_Chunk* c = Mix_LoadWAV(u.file);
    ASSERT_NE(nullptr, c) << u.file << ": " << Mix_GetError();
    // the chunk is in the mixer's format: 16-bit stereo at 22050 Hz
    const auto* pcm = reinterpret_cast<const Sint16*>(c->abuf);
    const size_t n = c->alen / 2;
    ASSERT_GT(n, 4u);
    const double seconds = n / 2.0 / 22050.0;
    EXPECT_GE(seconds, u.minSeconds);
    EXPECT_LE(seconds, u.maxSeconds);
    int peak = 0;
    for (size_t i = 0; i < n; ++i)
        peak = std::max(peak, std::abs(int(pcm[i])));
    EXPECT_GT(peak, 8000) << "too quiet";
    EXPECT_LT(peak, 32767) << "clipped";
    // starts and ends at rest, so playing it does not click
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_LT(std::abs(int(pcm[i])), 330) << "start";
        EXPECT_LT(std::abs(int(pcm[n - 1 - i])), 330) << "end";
    }
    Mix_FreeChunk(c);
}

INSTANTIATE_TEST_SUITE_P(Shipped, SoundTest, ::testing::ValuesIn(kSounds),
                         [](const ::testing::TestParamInfo<SoundUse>& p) {
                             std::string n = p.param.file + 7;
                             return n.substr(0, n.size() - 4);
                         });

// Mixed output seen by the post-mix hook while a tune plays.
std::atomic<long long> gSamples{0};
std::atomic<long long> gSquares{0};
std::atomic<int> gPeak{0};

void listen(void*, Uint8* stream, int len)
{
    const auto* pcm = reinterpret_cast<const Sint16*>(stream);
    long long sq = 0;
    int peak = 0;
    for (int i = 0; i < len / 2; ++i) {
        sq += static_cast<long long>(pcm[i]) * pcm[i];
        peak = std::max(peak, std::abs(int(pcm[i])));
    }
    gSquares += sq;
    gSamples += len / 2;
    if (peak > gPeak)
        gPeak = peak;
}

struct Tune {
    const char* file;
    const char* magic; // at offset `at`
    size_t at;
};

void PrintTo(const Tune& t, std::ostream* os)
{
    *os << t.file;
}

const Tune kTunes[] = {{"music/forbidden_water.mod", "M.K.", 1080},
                       {"music/water.ogg", "OggS", 0},
                       {"music/bubbles.xm", "Extended Module: ", 0},
                       {"music/morvane-psychedelic_waves.xm", "Extended Module: ", 0}};

class TuneTest : public MixerTest, public ::testing::WithParamInterface<Tune>
{
};

TEST_P(TuneTest, HasItsFormat)
{
    const Tune& t = GetParam();
    const auto bytes = readFile(t.file);
    const size_t len = std::strlen(t.magic);
    ASSERT_GE(bytes.size(), t.at + len) << t.file;
    EXPECT_EQ(0, std::memcmp(bytes.data() + t.at, t.magic, len)) << t.file;
    if (std::strcmp(t.magic, "Extended Module: ") == 0) {
        ASSERT_GE(bytes.size(), 60u);
        EXPECT_EQ(0x1A, bytes[37]);
        EXPECT_EQ(0x0104, bytes[58] | (bytes[59] << 8)) << "XM version";
    }
}

TEST_P(TuneTest, PlaysAudibleSound)
{
    const Tune& t = GetParam();
    Mix_Music* m = Mix_LoadMUS(t.file);
    ASSERT_NE(nullptr, m) << t.file << ": " << Mix_GetError();
    gSamples = 0;
    gSquares = 0;
    gPeak = 0;
    Mix_SetPostMix(listen, nullptr);
    ASSERT_EQ(0, Mix_PlayMusic(m, -1)) << Mix_GetError();
    // listen to the first two seconds of mixed output (the dummy driver mixes in
    // real time); the wait limit only stops a stuck mixer from hanging the test
    const long long wanted = 2LL * 22050 * 2;
    for (int waited = 0; gSamples < wanted && waited < 15000; waited += 10)
        SDL_Delay(10);
    Mix_HaltMusic();
    Mix_SetPostMix(nullptr, nullptr);
    Mix_FreeMusic(m);
    ASSERT_GE(gSamples.load(), wanted) << "the mixer did not run";
    const double rms = std::sqrt(double(gSquares) / double(gSamples));
    EXPECT_GT(rms, 300.0) << t.file << " is (nearly) silent";
    EXPECT_GT(gPeak.load(), 2000) << t.file;
}

INSTANTIATE_TEST_SUITE_P(Shipped, TuneTest, ::testing::ValuesIn(kTunes),
                         [](const ::testing::TestParamInfo<Tune>& p) {
                             std::string n = p.param.file + 6;
                             for (auto& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return n;
                         });

} // namespace
