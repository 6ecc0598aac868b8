// The shipped assets: every file the game loads is there, opens with the real
// SDL libraries, and has the frame counts, sizes, colours and sound the game
// relies on. Runs in the data directory, as the game does.

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string framePath(const std::string& dir, int n) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return "images/" + dir + buf + ".png";
}

bool fileExists(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return f.good();
}

std::vector<unsigned char> readFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

struct Rgb {
    int r, g, b;
};

// A picture's pixels as 8-bit RGB, read through a 32-bit copy of the surface.
class Pixels {
public:
    explicit Pixels(SDL_Surface* src) {
        SDL_Surface* fmt = SDL_CreateRGBSurface(SDL_SWSURFACE, 1, 1, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0);
        SDL_Surface* rgb = SDL_ConvertSurface(src, fmt->format, SDL_SWSURFACE);
        SDL_FreeSurface(fmt);
        w = rgb->w;
        h = rgb->h;
        data.resize(static_cast<size_t>(w) * h);
        SDL_LockSurface(rgb);
        for (int y = 0; y < h; ++y) {
            const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(rgb->pixels) + y * rgb->pitch);
            for (int x = 0; x < w; ++x) {
                const Uint32 p = row[x];
                data[static_cast<size_t>(y) * w + x] = {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
            }
        }
        SDL_UnlockSurface(rgb);
        SDL_FreeSurface(rgb);
    }
    Rgb at(int x, int y) const { return data[static_cast<size_t>(y) * w + x]; }
    int w = 0, h = 0;
    std::vector<Rgb> data;
};

bool isKey(const Rgb& c) { return c.r == 255 && c.g == 0 && c.b == 255; }

// Exact in RGB565: a channel is a multiple of the 16-bit step or full on.
bool exact565(const Rgb& c) {
    return (c.r % 8 == 0 || c.r == 255) && (c.g % 4 == 0 || c.g == 255) && (c.b % 8 == 0 || c.b == 255);
}

// Opaque pixels must not turn into the key when the picture is converted to 16 bits.
bool becomesKey(const Rgb& c) { return (c.r >> 3) == 31 && (c.g >> 2) == 0 && (c.b >> 3) == 31; }

double luminance(const Rgb& c) {
    auto lin = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.r) + 0.7152 * lin(c.g) + 0.0722 * lin(c.b);
}

double contrast(const Rgb& a, const Rgb& b) {
    double la = luminance(a), lb = luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

class SdlEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // headless unless the caller chose drivers
        setenv("SDL_VIDEODRIVER", "dummy", 0);
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(0, chdir(HELIXIR_DATA_DIR)) << "cannot enter " << HELIXIR_DATA_DIR;
        ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO)) << SDL_GetError();
        ASSERT_EQ(0, TTF_Init()) << TTF_GetError();
    }
    void TearDown() override {
        TTF_Quit();
        SDL_Quit();
    }
};

const auto* const sdlEnvironment = ::testing::AddGlobalTestEnvironment(new SdlEnvironment);

// ---------------------------------------------------------------- pictures

struct Animation {
    const char* dir;  // under images/
    int frames;
    int w, h;  // 0: any size, the same for every frame
};

void PrintTo(const Animation& a, std::ostream* os) { *os << a.dir; }

const Animation kAnimations[] = {
    {"red/", 14, 16, 16},     {"green/", 14, 16, 16},    {"blue/", 14, 16, 16},
    {"p1/", 10, 24, 24},      {"sea/", 4, 320, 240},     {"plague/", 6, 0, 0},
    {"mutation/", 4, 0, 0},   {"avatars/team/", 5, 0, 0},
};

const char* const kAvatars[] = {"sdl.png",      "mixer.png",    "ttf.png",    "image.png", "freetype.png",
                                "libpng.png",   "terminus.png", "debian.png", "unknown.png", "compat.gif",
                                "mikmod.gif",   "xiph.jpg",     "dejavu.jpg"};

std::vector<std::string> allPictures() {
    std::vector<std::string> paths = {"images/title2.png", "images/gp2xsplash.png", "images/arrow.png"};
    for (const auto& a : kAnimations)
        for (int i = 1; i <= a.frames; ++i) paths.push_back(framePath(a.dir, i));
    for (const char* a : kAvatars) paths.push_back(std::string("images/avatars/") + a);
    return paths;
}

class PictureTest : public ::testing::TestWithParam<std::string> {};

TEST_P(PictureTest, LoadsWithExactColours) {
    const std::string& path = GetParam();
    SDL_Surface* s = IMG_Load(path.c_str());
    ASSERT_NE(nullptr, s) << path << ": " << IMG_GetError();
    const bool lossy = path.size() > 4 && path.compare(path.size() - 4, 4, ".jpg") == 0;
    if (!lossy) {
        Pixels px(s);
        int bad = 0, keyLike = 0;
        for (const auto& c : px.data) {
            if (!exact565(c)) ++bad;
            if (!isKey(c) && becomesKey(c)) ++keyLike;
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
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

class AnimationTest : public ::testing::TestWithParam<Animation> {};

TEST_P(AnimationTest, HasItsFramesAllOfOneSize) {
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
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Pictures, ScreensAreFullSize) {
    for (const char* p : {"images/title2.png", "images/gp2xsplash.png"}) {
        SDL_Surface* s = IMG_Load(p);
        ASSERT_NE(nullptr, s) << p;
        EXPECT_EQ(320, s->w) << p;
        EXPECT_EQ(240, s->h) << p;
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, ArrowFitsLeftOfThePauseMenu) {
    // drawn at x 50 with the pause menu text at x 90
    SDL_Surface* s = IMG_Load("images/arrow.png");
    ASSERT_NE(nullptr, s);
    EXPECT_LE(s->w, 36);
    EXPECT_LE(s->h, 30);
    SDL_FreeSurface(s);
}

TEST(Pictures, BannersFitOnScreenAndCarryTheirText) {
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
                    if (isKey(px.at(x, y))) ++holes;
            EXPECT_EQ(0, holes) << framePath(a.dir, i) << ": the text plate has see-through pixels";
            SDL_FreeSurface(s);
        }
    }
}

TEST(Pictures, AvatarsFitTheRightHalfOfTheCredits) {
    // drawn at (160, 45) over the noise in x 155..315, bobbing between y 6 and 233
    std::vector<std::string> paths;
    for (const char* a : kAvatars) paths.push_back(std::string("images/avatars/") + a);
    for (int i = 1; i <= 5; ++i) paths.push_back(framePath("avatars/team/", i));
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

TEST(Pictures, ScoreLineStaysReadableOverTheSea) {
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
                if (isKey(c)) c = {255, 255, 255};  // the white fill shows through
                if (contrast(orange, c) < 3.0) ++poor;
            }
        EXPECT_LT(poor, total / 50) << framePath("sea/", i);
        SDL_FreeSurface(s);
    }
}

TEST(Pictures, TitleMenuAreaIsCalmBehindTheText) {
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
                if (contrast(ink, px.at(x, y)) < 3.0) ++poor;
        EXPECT_LT(poor, total / 100) << "ink " << ink.r << "," << ink.g << "," << ink.b;
    }
    SDL_FreeSurface(s);
}

// ---------------------------------------------------------------- fonts

struct FontUse {
    const char* file;
    int size;
};

void PrintTo(const FontUse& f, std::ostream* os) { *os << f.file << " at " << f.size; }

const FontUse kFonts[] = {{"font/bip.ttf", 10},   {"font/bip.ttf", 16},   {"font/bip.ttf", 25},
                          {"font/Tessel.ttf", 24}, {"font/AlphaMaleModern.ttf", 16},
                          {"font/cube.ttf", 16}};

class FontTest : public ::testing::TestWithParam<FontUse> {};

TEST_P(FontTest, OpensAndRendersSolidText) {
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
            if (static_cast<const Uint8*>(text->pixels)[y * text->pitch + x] != 0) ++set;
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
    int maxWidth;  // room from the text's x to the edge it must not cross
};

void PrintTo(const Layout& l, std::ostream* os) { *os << '"' << l.text << "\" in " << l.file << " " << l.size; }

const Layout kLayouts[] = {
    {"font/Tessel.ttf", 24, "Choose Your Helixir", 320 - 50},
    {"font/Tessel.ttf", 24, "Hi Scores", 230 - 50},  // main menu, clear of the title helix
    {"font/Tessel.ttf", 24, "Quit to Title", 250 - 90},  // inside the pause panel
    {"font/Tessel.ttf", 24, "Quit Game", 250 - 90},
    {"font/bip.ttf", 16, "Helixirs:3 Mult: 10X Score:0", 320 - 5 - 60},  // room for the score
    {"font/bip.ttf", 16, "THE PLAGUE!", 122},  // the banner's text plate
    {"font/bip.ttf", 16, "MUTATION!!", 122},
    {"font/bip.ttf", 25, "Congratulations!", 320 - 70},
    {"font/bip.ttf", 10, "#10 WWW 9999999 ", 320 - 120},  // high-score line from x 120
};

class LayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, TextFitsItsPlace) {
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

class MixerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(0, Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 128)) << Mix_GetError();
    }
    void TearDown() override { Mix_CloseAudio(); }
};

struct SoundUse {
    const char* file;
    double minSeconds, maxSeconds;
};

void PrintTo(const SoundUse& u, std::ostream* os) { *os << u.file; }

const SoundUse kSounds[] = {
    {"sounds/blurp.wav", 0.05, 0.5}, {"sounds/bloop.wav", 0.05, 0.5}, {"sounds/plague.wav", 0.4, 1.2}};

class SoundTest : public MixerTest, public ::testing::WithParamInterface<SoundUse> {};

TEST_P(SoundTest, LoadsAudibleAndWithoutClicks) {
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
    for (size_t i = 0; i < n; ++i) peak = std::max(peak, std::abs(int(pcm[i])));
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

void listen(void*, Uint8* stream, int len) {
    const auto* pcm = reinterpret_cast<const Sint16*>(stream);
    long long sq = 0;
    int peak = 0;
    for (int i = 0; i < len / 2; ++i) {
        sq += static_cast<long long>(pcm[i]) * pcm[i];
        peak = std::max(peak, std::abs(int(pcm[i])));
    }
    gSquares += sq;
    gSamples += len / 2;
    if (peak > gPeak) gPeak = peak;
}

struct Tune {
    const char* file;
    const char* magic;  // at offset `at`
    size_t at;
};

void PrintTo(const Tune& t, std::ostream* os) { *os << t.file; }

const Tune kTunes[] = {{"music/forbidden_water.mod", "M.K.", 1080},
                       {"music/water.ogg", "OggS", 0},
                       {"music/bubbles.xm", "Extended Module: ", 0},
                       {"music/morvane-psychedelic_waves.xm", "Extended Module: ", 0}};

class TuneTest : public MixerTest, public ::testing::WithParamInterface<Tune> {};

TEST_P(TuneTest, HasItsFormat) {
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

TEST_P(TuneTest, PlaysAudibleSound) {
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
    for (int waited = 0; gSamples < wanted && waited < 15000; waited += 10) SDL_Delay(10);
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
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
