/**
 * On-device speech processing: streams that lower a sample rate or cancel an echo, an endpointer
 * that tells when speech starts and stops, and a recognizer that hears a key phrase and tells who
 * said it.
 *
 * <p><b>Audio</b> is 16-bit signed little-endian PCM in byte arrays.
 *
 * <p><b>Lifetime.</b> Every object owns native memory, which only {@code close()} gives back.
 * Closing may be repeated and may come in any order; any other use of a closed object throws.
 *
 * <p><b>Threads.</b> All work is done on the calling thread. Feed an object from one thread at a
 * time; {@code close()} may come from any thread at any moment. It waits for the one call under way
 * at most, however busy other threads keep the object, and never for a stream's source; any use
 * that begins after it throws. Data objects may be shared freely. The garbage collector may have to
 * wait while a call works on an array, so hand a long recording over in pieces.
 */
package com.velnor.speech.dorix;
