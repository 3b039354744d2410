// The M5 reader's mesh blocks: submeshes with their vertices, faces, skin,
// colour and key tracks.
#include "models/M5FileLoader.h"

#include <algorithm>

#include "core/Log.h"
#include "core/Stream.h"
#include "models/M5LoaderTables.h"
#include "models/Submesh.h"

using namespace m5;

// Reads a mesh block into submesh records that hold vertices, faces, skin, colours and key tracks,
// from which the submeshes can be built later. The submesh count creates the records, and the
// SUBMESH blocks then fill them in file order through parseSubmesh, which hands key tracks to
// parseKeyTrack. Inside a submesh the vertex and face counts have to come before the arrays, which
// are read by those counts. Memory is charged to the load's budget before it is allocated, and the
// record's tallies say how much to give back when an array is replaced. Once a charge fails,
// nextMember ends the enclosing loops.
void M5FileLoader::parseMeshBlock(MeshBlock& block) {
    int nextSubmesh = 0;
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::SUBMESH_COUNT: {
            i32 n = static_cast<i16>(stream->readShort());
            if (n >= 1) {
                // Each record pays in advance for the submesh it may become,
                // and the block for its node's list of them, so that what
                // was read can be built whatever a later part of the file
                // asks for.
                n = checkedCount(n, 1, "submesh", SUBMESH_RECORD_BYTES + SUBMESH_BUILD_BYTES);
                // checkedCount has already taken the price of n records plus one heap overhead. If
                // the node's list cannot be paid for as well, exactly that sum goes back and n
                // becomes 0, which leaves the block's earlier records in place.
                if (n >= 1 && !charge(ARRAY_BYTES)) {
                    credit(static_cast<u64>(n) * (SUBMESH_RECORD_BYTES + SUBMESH_BUILD_BYTES) +
                           HEAP_OVERHEAD);
                    n = 0;
                }
                if (n >= 1) {
                    // A repeated count replaces the earlier records, and filling starts again at
                    // the first. With a count of 3 and only two SUBMESH blocks, the third record
                    // stays as constructed.
                    releaseRecords(block);
                    block.submeshes = new SubmeshData*[n];
                    for (int i = 0; i < n; ++i)
                        block.submeshes[i] = new SubmeshData();
                    block.submeshCount = n;
                    nextSubmesh = 0;
                }
            }
            break;
        }
        case M5Token::SUBMESH:
            if (nextSubmesh < block.submeshCount) {
                parseSubmesh(*block.submeshes[nextSubmesh++]);
            } else {
                // No record to fill: read it whole so its payload is not
                // taken for tokens, and drop it.
                SubmeshData scratch;
                parseSubmesh(scratch);
                scratch.freeVertices();
                scratch.freeFaces();
                // The tallies live in scratch and vanish with it, so the budget has to get them
                // back here.
                credit(scratch.chargedVertices + scratch.chargedFaces + scratch.chargedSkin +
                       scratch.chargedColors);
            }
            break;
        case M5Token::MESH_MATERIAL_ID:
            block.materialId = static_cast<i16>(stream->readShort());
            break;
        case M5Token::LEGACY_MESH: {
            stream->readByte();
            stream->readByte();
            // Both counts stand before the data they describe, so they are read first. With 10
            // vectors and 50 bytes left, min(30, 12) gives 12 values: the cursor moves 48 bytes
            // and stops 2 short of the end.
            i32 vectors = static_cast<i16>(stream->readShort());
            stream->readByte();
            i32 triangles = static_cast<i16>(stream->readShort());
            // Passed over: the cursor moves as that many single reads would
            // move it, a value at a time while one fits, then no further.
            if (vectors > 0)
                stream->cursor += 4 * std::min<u32>(3u * static_cast<u32>(vectors), stream->remaining() / 4);
            if (triangles > 0)
                stream->cursor +=
                    2 * std::min<u32>(3u * static_cast<u32>(triangles), stream->remaining() / 2);
            stream->readByte();
            break;
        }
        default:
            break;
        }
    }
}

// Fills one record from its block. A repeated count or array replaces the earlier one, with its
// charge credited before the new one is taken. A break after a failed charge leaves only the
// switch; the loop ends at the next nextMember, which returns false once the load is refused.
void M5FileLoader::parseSubmesh(SubmeshData& data) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::VERTEX_COUNT: {
            i32 n = stream->readInt();
            // The skin and colours were sized by the old count.
            data.freeVertices();
            credit(data.chargedVertices + data.chargedSkin + data.chargedColors);
            data.chargedVertices = data.chargedSkin = data.chargedColors = 0;
            if (n <= 0) {
                logLine("WARNING: submesh has 0 vertices");
                data.vertexCount = n;
                break;
            }
            // The two sizes differ on purpose: the file must still hold one NormalVertex (32
            // bytes) per vertex, while the budget pays VERTEX_BYTES for each, which covers the
            // copies made later.
            n = checkedCount(n, sizeof(NormalVertex), "vertex", VERTEX_BYTES);
            data.vertexCount = n;
            if (n > 0) {
                // Only notes what checkedCount has already charged, so that a later release
                // credits the same sum. Charging here again would count the vertices twice.
                data.chargedVertices = static_cast<u64>(n) * VERTEX_BYTES + HEAP_OVERHEAD;
                data.vertices = new NormalVertex[n]();
            }
            break;
        }
        case M5Token::FACE_COUNT: {
            i32 n = stream->readInt();
            data.freeFaces();
            credit(data.chargedFaces);
            data.chargedFaces = 0;
            if (n <= 0) {
                logLine("WARNING: submesh has 0 faces");
                data.faceCount = n;
                break;
            }
            // 100 faces need 600 bytes left in the file and cost 1800 bytes of budget plus the
            // heap overhead, as FACE_BYTES is 18.
            n = checkedCount(n, 3 * sizeof(u16), "face", FACE_BYTES);
            data.faceCount = n;
            if (n > 0) {
                data.chargedFaces = static_cast<u64>(n) * FACE_BYTES + HEAP_OVERHEAD;
                // The parentheses zero the indices, so without a FACES array they all refer to
                // vertex 0 instead of holding undefined values.
                data.faces = new u16[static_cast<size_t>(n) * 3]();
            }
            break;
        }
        case M5Token::SUBMESH_MATERIAL_INDEX:
            data.subMaterialIndex = static_cast<i16>(stream->readShort());
            break;
        // The length comes from the vertex count alone, eight floats for each vertex. The frame
        // before and after the array is no vertex data and has to be passed over, or the floats
        // would be read out of step.
        case M5Token::VERTICES:
            skipArrayFrame();
            // x, y, z, normal, u, v of each vertex in turn: the whole array
            // in one read.
            if (data.vertices && data.vertexCount > 0)
                stream->readFloats(reinterpret_cast<float*>(data.vertices),
                                   8 * static_cast<u32>(data.vertexCount));
            skipArrayFrame();
            break;
        case M5Token::FACES:
            skipArrayFrame();
            if (data.faces && data.faceCount > 0)
                stream->readShorts(data.faces, 3 * static_cast<u32>(data.faceCount));
            skipArrayFrame();
            break;
        // One bone index per vertex, which gets the full weight of 1. The whole cost is known from
        // the vertex count, so it is charged in one go: the pointer, the influence with its one
        // bone and weight, and the skinned copies.
        case M5Token::SKIN_RIGID:
            if (!hasVerticesFor(data, "WARNING: Skinning token on mesh with 0 vertices"))
                break;
            skipArrayFrame();
            data.freeSkin();
            credit(data.chargedSkin);
            data.chargedSkin = 0;
            if (!chargeTo(data.chargedSkin,
                          static_cast<u64>(data.vertexCount) *
                                  (sizeof(SkinInfluence*) + sizeof(SkinInfluence) + sizeof(u16) +
                                   sizeof(float) + 3 * HEAP_OVERHEAD + SKINNED_COPY_BYTES) +
                              4 * HEAP_OVERHEAD))
                break;
            data.skin = new SkinInfluence*[data.vertexCount]();
            for (int i = 0; i < data.vertexCount; ++i) {
                SkinInfluence* influence = new SkinInfluence();
                influence->setCount(1);
                influence->bones[0] = stream->readShort();
                influence->weights[0] = 1.0f;
                data.skin[i] = influence;
            }
            skipArrayFrame();
            break;
        case M5Token::SKIN_BLENDED:
            if (!hasVerticesFor(data, "WARNING: Blended skinning token on mesh with 0 vertices"))
                break;
            skipArrayFrame();
            data.freeSkin();
            credit(data.chargedSkin);
            data.chargedSkin = 0;
            // Only the part known in advance is charged here, the pointers and the skinned copies.
            // Each influence is charged in the loop, once it is known how many entries it keeps.
            if (!chargeTo(data.chargedSkin,
                          static_cast<u64>(data.vertexCount) * (sizeof(SkinInfluence*) + SKINNED_COPY_BYTES) +
                              4 * HEAP_OVERHEAD))
                break;
            // The pointers start as null because the loop can stop early when the budget runs out,
            // and the vertices it did not reach must not hold stray pointers.
            data.skin = new SkinInfluence*[data.vertexCount]();
            for (int i = 0; i < data.vertexCount && !refused; ++i) {
                u16 bones[SKIN_MAX_INFLUENCES];
                float weights[SKIN_MAX_INFLUENCES];
                int kept = 0;
                int listed = stream->readByte();
                // Every entry is read so the stream stays in step; only the
                // first SKIN_MAX_INFLUENCES that count are kept.
                for (int k = 0; k < listed; ++k) {
                    u16 bone = stream->readShort();
                    float weight = stream->readFloat();
                    stream->readVector3();
                    // An entry that is too light takes up no place, so a later, heavier one can
                    // still be kept. The kept ones are the first in file order, not the heaviest.
                    if (weight > SKIN_MIN_WEIGHT && kept < SKIN_MAX_INFLUENCES) {
                        bones[kept] = bone;
                        weights[kept] = weight;
                        ++kept;
                    }
                }
                if (!chargeTo(data.chargedSkin, sizeof(SkinInfluence) + kept * (sizeof(u16) + sizeof(float)) +
                                                    3 * HEAP_OVERHEAD))
                    break;
                SkinInfluence* influence = new SkinInfluence();
                influence->setCount(kept);
                float sum = 0.0f;
                for (int k = 0; k < kept; ++k) {
                    influence->bones[k] = bones[k];
                    influence->weights[k] = weights[k];
                    sum += weights[k];
                }
                // Scales the kept weights to a sum of 1, since dropped entries may have left less:
                // 0.5 and 0.3 add up to 0.8 and become 0.625 and 0.375. A vertex that kept nothing
                // has a sum of 0 and skips the division.
                if (sum > 0.0f) {
                    float scale = 1.0f / sum;
                    for (int k = 0; k < kept; ++k)
                        influence->weights[k] *= scale;
                }
                data.skin[i] = influence;
            }
            skipArrayFrame();
            break;
        case M5Token::COLOR_TRACK:
            if (!hasVerticesFor(data, "WARNING: Color track on mesh with 0 vertices"))
                break;
            skipArrayFrame();
            data.freeColors();
            credit(data.chargedColors);
            data.chargedColors = 0;
            if (!chargeTo(data.chargedColors,
                          static_cast<u64>(data.vertexCount) * sizeof(Color) + HEAP_OVERHEAD))
                break;
            data.colors = new Color[data.vertexCount];
            for (int i = 0; i < data.vertexCount; ++i) {
                float c[3];
                stream->readFloats(c, 3);
                // The file gives three floats per vertex; the fourth component is fixed at 255.
                data.colors[i] = Color(c[0], c[1], c[2], 255.0f);
            }
            skipArrayFrame();
            break;
        case M5Token::KEY_TRACK: {
            if (!charge(sizeof(KeyTrack) + HEAP_OVERHEAD))
                break;
            KeyTrack* track = new KeyTrack();
            track->value = 0;
            // The record takes over the track only if the add succeeds, so a refused one is
            // deleted here. The track is added before it is read, and parseKeyTrack fills it in
            // place.
            if (!addCharged(data.keyTracks, track)) {
                delete track;
                break;
            }
            parseKeyTrack(*track);
            break;
        }
        default:
            break;
        }
    }
}

// Reads a track's keys in file order, each a short and a vector. Tokens other than TRACK_KEY are
// ignored.
void M5FileLoader::parseKeyTrack(KeyTrack& track) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        if (static_cast<M5Token>(token) == M5Token::TRACK_KEY) {
            // Charged before the payload is read. This break leaves the loop itself, as no switch
            // encloses it, so the track keeps the keys it already has.
            if (!charge(sizeof(TrackKey) + HEAP_OVERHEAD))
                break;
            TrackKey* key = new TrackKey();
            key->value = stream->readShort();
            key->vector = stream->readVector3();
            // When the list cannot grow within the budget, the key has no owner yet and must be
            // deleted here.
            if (!addCharged(track.keys, key))
                delete key;
        }
    }
}
