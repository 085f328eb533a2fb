/* Export control for libKelvoDecoder: everything is hidden unless marked. */
#ifndef KELVO_EXPORT_H
#define KELVO_EXPORT_H

#if defined(__GNUC__) || defined(__clang__)
#define KELVO_API __attribute__((visibility("default")))
#else
#define KELVO_API
#endif

#ifdef __cplusplus
#define KELVO_EXTERN_C_BEGIN extern "C" {
#define KELVO_EXTERN_C_END }
#else
#define KELVO_EXTERN_C_BEGIN
#define KELVO_EXTERN_C_END
#endif

#endif /* KELVO_EXPORT_H */
