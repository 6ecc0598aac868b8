/* A qemu-user plugin that counts the guest instructions the main thread executes: all of them, or
 * only those run between a call of the function named by on=SYMBOL and a call of the one named by
 * off=SYMBOL (both functions of the main program). At exit it writes the count to out=FILE (to
 * standard error without it). Other threads, such as SDL's audio thread, are not counted.
 *
 *   qemu-arm -plugin ./insn_count.so,on=helixirCountOn,off=helixirCountOff,out=count.txt PROGRAM
 *
 * With blocks=FILE it also writes where the counted instructions ran, one line per translated
 * block: the file mapped at the block's first instruction, the offset of that instruction in the
 * file (hexadecimal) and the block's counted instructions. bench/arm/attribute.sh turns that into
 * a profile by function with the files' symbol tables.
 *
 * The few functions of qemu's plugin interface (version 1) it uses are declared here. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef uint64_t qemu_plugin_id_t;
struct qemu_plugin_tb;
struct qemu_plugin_insn;
typedef void (*tb_trans_cb)(qemu_plugin_id_t id, struct qemu_plugin_tb* tb);
typedef void (*vcpu_udata_cb)(unsigned int vcpu_index, void* userdata);
typedef void (*udata_cb)(qemu_plugin_id_t id, void* userdata);
enum { CB_NO_REGS = 0 };

void qemu_plugin_register_vcpu_tb_trans_cb(qemu_plugin_id_t id, tb_trans_cb cb);
void qemu_plugin_register_vcpu_tb_exec_cb(struct qemu_plugin_tb* tb, vcpu_udata_cb cb, int flags,
                                          void* userdata);
void qemu_plugin_register_atexit_cb(qemu_plugin_id_t id, udata_cb cb, void* userdata);
size_t qemu_plugin_tb_n_insns(const struct qemu_plugin_tb* tb);
struct qemu_plugin_insn* qemu_plugin_tb_get_insn(const struct qemu_plugin_tb* tb, size_t index);
const char* qemu_plugin_insn_symbol(const struct qemu_plugin_insn* insn);
void* qemu_plugin_insn_haddr(const struct qemu_plugin_insn* insn);

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { PLAIN = 0, SWITCH_ON = 1, SWITCH_OFF = 2 };
static char on_symbol[128], off_symbol[128], out_path[512], blocks_path[512];
static int counting = 1;
static uint64_t total;

/* One translated block: its size, whether it starts a marker function, where its code lies in
 * qemu's own memory (the guest's files are mapped there) and how often it ran while counting. */
struct block {
    uintptr_t host_address;
    uint64_t executions;
    unsigned instructions;
    unsigned kind;
    struct block* next;
};
static struct block* blocks;

/* Runs before every translated block the guest executes. */
static void block_executed(unsigned int vcpu_index, void* userdata)
{
    struct block* b = userdata;
    if (vcpu_index != 0)
        return; /* qemu-user gives the main thread vCPU 0 */
    if (b->kind == SWITCH_ON)
        counting = 1;
    if (b->kind == SWITCH_OFF)
        counting = 0;
    if (counting) {
        total += b->instructions;
        ++b->executions;
    }
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    const size_t n = qemu_plugin_tb_n_insns(tb);
    struct qemu_plugin_insn* first = n ? qemu_plugin_tb_get_insn(tb, 0) : NULL;
    const char* symbol = first ? qemu_plugin_insn_symbol(first) : NULL;
    struct block* b = calloc(1, sizeof *b);
    (void)id;
    if (!b)
        abort();
    b->instructions = (unsigned)n;
    if (symbol && on_symbol[0] && strcmp(symbol, on_symbol) == 0)
        b->kind = SWITCH_ON;
    if (symbol && off_symbol[0] && strcmp(symbol, off_symbol) == 0)
        b->kind = SWITCH_OFF;
    if (blocks_path[0] && first) {
        /* Blocks are kept only when a profile is asked for. */
        b->host_address = (uintptr_t)qemu_plugin_insn_haddr(first);
        b->next = blocks;
        blocks = b;
    }
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_executed, CB_NO_REGS, b);
}

/* Writes FILE OFFSET INSTRUCTIONS for every block that ran while counting, from qemu's own map of
 * its memory: qemu-user maps the guest's program and libraries into it from their files. */
static void write_blocks(void)
{
    FILE* maps = fopen("/proc/self/maps", "r");
    FILE* out = fopen(blocks_path, "w");
    char line[1024];
    if (!maps || !out) {
        if (maps)
            fclose(maps);
        if (out)
            fclose(out);
        return;
    }
    while (fgets(line, sizeof line, maps)) {
        unsigned long long start, end, offset;
        char path[768] = "";
        if (sscanf(line, "%llx-%llx %*s %llx %*s %*s %767[^\n]", &start, &end, &offset, path) < 3 || !path[0])
            continue;
        for (struct block* b = blocks; b; b = b->next) {
            if (b->executions && b->host_address >= start && b->host_address < end)
                fprintf(out, "%s %llx %llu\n", path, (unsigned long long)(b->host_address - start + offset),
                        (unsigned long long)(b->executions * b->instructions));
        }
    }
    fclose(maps);
    fclose(out);
}

static void finished(qemu_plugin_id_t id, void* userdata)
{
    FILE* out = out_path[0] ? fopen(out_path, "w") : stderr;
    (void)id;
    (void)userdata;
    if (blocks_path[0])
        write_blocks();
    if (!out)
        return;
    fprintf(out, "%llu\n", (unsigned long long)total);
    if (out != stderr)
        fclose(out);
}

__attribute__((visibility("default"))) int qemu_plugin_install(qemu_plugin_id_t id, const void* info,
                                                               int argc, char** argv)
{
    (void)info;
    for (int i = 0; i < argc; ++i) {
        if (strncmp(argv[i], "on=", 3) == 0)
            snprintf(on_symbol, sizeof on_symbol, "%s", argv[i] + 3);
        if (strncmp(argv[i], "off=", 4) == 0)
            snprintf(off_symbol, sizeof off_symbol, "%s", argv[i] + 4);
        if (strncmp(argv[i], "out=", 4) == 0)
            snprintf(out_path, sizeof out_path, "%s", argv[i] + 4);
        if (strncmp(argv[i], "blocks=", 7) == 0)
            snprintf(blocks_path, sizeof blocks_path, "%s", argv[i] + 7);
    }
    counting = on_symbol[0] == 0;
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_atexit_cb(id, finished, NULL);
    return 0;
}
