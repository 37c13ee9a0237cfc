/* A plain fast DIMACS reader, the yardstick for velk's reading of a file
 * (benchmarks/peers.sh builds it at run time; it is never part of velk).
 * It does the work velk's reading does, in the plainest fast way: the whole
 * file mapped (a gzip file inflated whole from its mapping, in 4 MiB
 * pieces), its text's SHA-256 (OpenSSL, the decompressed text for gzip, as
 * velk records it), and the clauses built as the records a module is handed
 * (one 24-byte record a clause pointing into one block of literals). It
 * trusts its input: the checks velk makes (literals in range, the clause
 * count, NUL bytes, the input limit) are left out, which is part of what
 * makes it the floor.
 *
 *   plain_reader FILE     prints "read S hash S parse S total S clauses N
 *                         literals N sha256 HEX" (seconds, this process's
 *                         own clock; the records are then left to exit)
 *
 * Build: gcc -O2 plain_reader.c -lcrypto -lz -o plain_reader */
#include <fcntl.h>
#include <openssl/evp.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

/* The boundary's clause record (include/velk/boundary.h). */
typedef struct {
    uint64_t capacity;
    int32_t *literals;
    uint64_t length;
} LiteralList;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + 1e-9 * (double)t.tv_nsec;
}

static void fail(const char *what, const char *path) {
    fprintf(stderr, "plain_reader: %s: %s\n", path, what);
    exit(1);
}

/* The whole file, inflated when it is gzip; *size its text's bytes. */
static char *read_text(const char *path, size_t *size) {
    int fd = open(path, O_RDONLY);
    struct stat status;
    if (fd < 0 || fstat(fd, &status) != 0) fail("cannot open", path);
    size_t bytes = (size_t)status.st_size;
    char *raw = mmap(NULL, bytes + 1, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (raw == MAP_FAILED) fail("cannot map", path);
    close(fd);
    if (bytes < 2 || (unsigned char)raw[0] != 0x1f || (unsigned char)raw[1] != 0x8b) {
        *size = bytes;
        return raw;
    }
    size_t room = 4 * bytes + (4u << 20), used = 0;
    char *text = malloc(room);
    z_stream stream;
    memset(&stream, 0, sizeof stream);
    if (text == NULL || inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) fail("out of memory", path);
    stream.next_in = (unsigned char *)raw;
    stream.avail_in = (uInt)bytes;
    for (;;) {
        if (room - used < (4u << 20)) {
            room *= 2;
            text = realloc(text, room);
            if (text == NULL) fail("out of memory", path);
        }
        stream.next_out = (unsigned char *)text + used;
        stream.avail_out = 4u << 20;
        int status_code = inflate(&stream, Z_NO_FLUSH);
        used += (4u << 20) - stream.avail_out;
        if (status_code == Z_STREAM_END) break;
        if (status_code != Z_OK) fail("is not a gzip file velk would read", path);
    }
    inflateEnd(&stream);
    munmap(raw, bytes + 1);
    *size = used;
    return text;
}

int main(int argc, char **argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: plain_reader FILE\n");
        return 2;
    }
    double start = now();
    size_t size = 0;
    char *text = read_text(argv[1], &size);
    double read_end = now();

    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned digest_size = 0;
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context == NULL || EVP_DigestInit_ex(context, EVP_sha256(), NULL) != 1 ||
        EVP_DigestUpdate(context, text, size) != 1 ||
        EVP_DigestFinal_ex(context, digest, &digest_size) != 1)
        fail("cannot hash", argv[1]);
    EVP_MD_CTX_free(context);
    double hash_end = now();

    const char *p = text, *end = text + size;
    uint64_t variables = 0, clauses = 0;
    /* Comments and the header, line by line. */
    while (p < end && (*p == 'c' || *p == 'p' || *p == '\n')) {
        if (*p == 'p' && sscanf(p, "p cnf %lu %lu", &variables, &clauses) != 2)
            fail("has no 'p cnf' header", argv[1]);
        const char *line_end = memchr(p, '\n', (size_t)(end - p));
        p = line_end == NULL ? end : line_end + 1;
    }
    LiteralList *records = malloc(clauses * sizeof *records + 1);
    /* A literal takes two bytes of text at the least. */
    int32_t *literals = malloc((size / 2 + 1) * sizeof *literals);
    if (records == NULL || literals == NULL) fail("out of memory", argv[1]);
    uint64_t clause = 0, count = 0, open_at = 0;
    while (p < end && clause < clauses) {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\t' || *p == '\r')) ++p;
        if (p == end) break;
        int negative = *p == '-';
        p += negative;
        uint32_t magnitude = 0;
        while (p < end && (unsigned)(*p - '0') < 10)
            magnitude = 10 * magnitude + (uint32_t)(*p++ - '0');
        if (magnitude == 0) {
            records[clause].capacity = records[clause].length = count - open_at;
            records[clause].literals = literals + open_at;
            ++clause;
            open_at = count;
        } else {
            literals[count++] = negative ? -(int32_t)magnitude : (int32_t)magnitude;
        }
    }
    double parse_end = now();

    printf("read %.6f hash %.6f parse %.6f total %.6f clauses %lu literals %lu sha256 ",
           read_end - start, hash_end - read_end, parse_end - hash_end, parse_end - start,
           (unsigned long)clause, (unsigned long)count);
    for (unsigned i = 0; i < digest_size; ++i) printf("%02x", digest[i]);
    printf("\n");
    return 0;
}
