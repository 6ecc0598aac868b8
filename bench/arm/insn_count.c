/* A qemu-user plugin that counts the guest instructions the main thread executes: all of them, or
 * only those run between a call of the function named by on=SYMBOL and a call of the one named by
 * off=SYMBOL (both functions of the main program). At exit it writes the count to out=FILE (to
 * standard error without it). Other threads, such as SDL's audio thread, are not counted.
 *
 *   qemu-arm -plugin ./insn_count.so,on=helixirCountOn,off=helixirCountOff,out=count.txt PROGRAM
 *
 * The few functions of qemu's plugin interface (version 1) it uses are declared here. */
#include <stdint.h>
#include <stdio.h>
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

__attribute__((visibility("default"))) int qemu_plugin_version = 1;

enum { PLAIN = 0, SWITCH_ON = 1, SWITCH_OFF = 2 };
static char on_symbol[128], off_symbol[128], out_path[512];
static int counting = 1;
static uint64_t total;

/* Runs before every translated block the guest executes; the block's instruction count and
 * whether it starts one of the two marker functions travel in userdata. */
static void block_executed(unsigned int vcpu_index, void* userdata)
{
    const uintptr_t word = (uintptr_t)userdata;
    if (vcpu_index != 0)
        return; /* qemu-user gives the main thread vCPU 0 */
    if ((word & 3) == SWITCH_ON)
        counting = 1;
    if ((word & 3) == SWITCH_OFF)
        counting = 0;
    if (counting)
        total += word >> 2;
}

static void block_translated(qemu_plugin_id_t id, struct qemu_plugin_tb* tb)
{
    const size_t n = qemu_plugin_tb_n_insns(tb);
    const char* symbol = n ? qemu_plugin_insn_symbol(qemu_plugin_tb_get_insn(tb, 0)) : NULL;
    uintptr_t kind = PLAIN;
    (void)id;
    if (symbol && on_symbol[0] && strcmp(symbol, on_symbol) == 0)
        kind = SWITCH_ON;
    if (symbol && off_symbol[0] && strcmp(symbol, off_symbol) == 0)
        kind = SWITCH_OFF;
    qemu_plugin_register_vcpu_tb_exec_cb(tb, block_executed, CB_NO_REGS, (void*)((uintptr_t)n << 2 | kind));
}

static void finished(qemu_plugin_id_t id, void* userdata)
{
    FILE* out = out_path[0] ? fopen(out_path, "w") : stderr;
    (void)id;
    (void)userdata;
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
    }
    counting = on_symbol[0] == 0;
    qemu_plugin_register_vcpu_tb_trans_cb(id, block_translated);
    qemu_plugin_register_atexit_cb(id, finished, NULL);
    return 0;
}
