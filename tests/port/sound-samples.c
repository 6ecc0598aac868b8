/* Prints what SDL_mixer 1.2 makes of each sound file named on the command line, as the game opens
 * the sound device (22050 Hz, 16-bit, stereo): the length and a checksum of the samples. A file
 * ending in .wav is loaded as a sound (Mix_LoadWAV, the converted samples themselves); any other
 * as music (Mix_LoadMUS), played and taken from the mixer's output until SECONDS of sound have
 * passed, from its first sample that is not silent.
 * Run with SDL_AUDIODRIVER=disk and SDL_DISKAUDIODELAY=0 the mixer runs as fast as it can.
 * Usage: sound-samples SECONDS FILE...   prints "FILE BYTES CHECKSUM" a line; status 1 on a failure */
#include <SDL.h>
#include <SDL_mixer.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum { FREQUENCY = 22050, CHANNELS = 2, BYTES_PER_SECOND = FREQUENCY * CHANNELS * 2 };

static Uint8* taken;
static int wanted;
static int have;

/* FNV-1a over the bytes: enough to tell two decodings apart. */
static uint64_t checksum(const Uint8* bytes, int length)
{
    uint64_t hash = 14695981039346656037ULL;
    for (int i = 0; i < length; ++i) {
        hash = (hash ^ bytes[i]) * 1099511628211ULL;
    }
    return hash;
}

/* The mixer's output after each pass, kept from the first sound that is not silence. */
static void take(void* unused, Uint8* stream, int length)
{
    (void)unused;
    int from = 0;
    if (have == 0) {
        while (from < length && stream[from] == 0) {
            ++from;
        }
        /* Whole samples only: the first one that is not silent may begin with a zero byte. */
        from -= from % (CHANNELS * 2);
    }
    int count = length - from;
    if (count > wanted - have) {
        count = wanted - have;
    }
    if (count > 0) {
        memcpy(taken + have, stream + from, (size_t)count);
        have += count;
    }
}

static int music(const char* path)
{
    Mix_Music* track = Mix_LoadMUS(path);
    if (track == NULL) {
        fprintf(stderr, "%s: %s\n", path, Mix_GetError());
        return 1;
    }
    SDL_LockAudio();
    have = 0;
    SDL_UnlockAudio();
    Mix_PlayMusic(track, 0);
    /* The disk driver mixes without waiting; a minute is far beyond any wait here. */
    for (int waited = 0; waited < 60000; waited += 10) {
        SDL_LockAudio();
        const int done = have >= wanted;
        SDL_UnlockAudio();
        if (done) {
            break;
        }
        SDL_Delay(10);
    }
    Mix_HaltMusic();
    Mix_FreeMusic(track);
    SDL_LockAudio();
    const int length = have;
    have = wanted; /* nothing more until the next track */
    SDL_UnlockAudio();
    if (length < wanted) {
        fprintf(stderr, "%s: only %d of %d bytes of sound\n", path, length, wanted);
        return 1;
    }
    printf("%s %d %016llx\n", path, length, (unsigned long long)checksum(taken, length));
    return 0;
}

static int sound(const char* path)
{
    Mix_Chunk* chunk = Mix_LoadWAV(path);
    if (chunk == NULL) {
        fprintf(stderr, "%s: %s\n", path, Mix_GetError());
        return 1;
    }
    printf("%s %u %016llx\n", path, (unsigned)chunk->alen,
           (unsigned long long)checksum(chunk->abuf, (int)chunk->alen));
    Mix_FreeChunk(chunk);
    return 0;
}

int main(int argc, char** argv)
{
    if (argc < 3 || atoi(argv[1]) <= 0) {
        fprintf(stderr, "usage: %s SECONDS FILE...\n", argv[0]);
        return 2;
    }
    wanted = atoi(argv[1]) * BYTES_PER_SECOND;
    have = wanted;
    taken = malloc((size_t)wanted);
    if (taken == NULL || SDL_Init(SDL_INIT_AUDIO) < 0 ||
        Mix_OpenAudio(FREQUENCY, AUDIO_S16LSB, CHANNELS, 1024) < 0) {
        fprintf(stderr, "no sound device: %s\n", SDL_GetError());
        return 1;
    }
    Mix_SetPostMix(take, NULL);
    int status = 0;
    for (int i = 2; i < argc; ++i) {
        const size_t length = strlen(argv[i]);
        if (length > 4 && strcmp(argv[i] + length - 4, ".wav") == 0) {
            status |= sound(argv[i]);
        } else {
            status |= music(argv[i]);
        }
    }
    Mix_CloseAudio();
    SDL_Quit();
    free(taken);
    return status;
}
