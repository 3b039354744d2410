#include "models/M5FileLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Log.h"
#include "core/Platform.h"
#include "core/Stream.h"
#include "graphics/GfxDriver.h"
#include "models/M5LoaderTables.h"
#include "models/MeshNode.h"
#include "models/OcTree.h"
#include "models/Submesh.h"

using namespace m5;

void ReaderLines::write(const std::string& before, const std::string& name, const std::string& after) {
    Named line;
    line.start = transcript ? transcript->text.size() : 0;
    logLine("%s%s%s", before.c_str(), name.c_str(), after.c_str());
    line.end = transcript ? transcript->text.size() : 0;
    // A line the transcript did not keep is never replayed, nor is any after
    // it: it is not noted, so the notes stay within what the transcript holds.
    if (line.end == line.start)
        return;
    line.before = before;
    line.after = after;
    named.push_back(line);
}

void ReaderLines::keep() {
    if (transcript)
        text = transcript->text;
    transcript = nullptr;
}

void ReaderLines::replay(const std::string& name) const {
    size_t at = 0;
    for (const Named& line : named) {
        // A line past what the transcript kept was not kept either.
        if (line.end > text.size() || line.end == line.start)
            break;
        replayLog(text.substr(at, line.start - at));
        logLine("%s%s%s", line.before.c_str(), name.c_str(), line.after.c_str());
        at = line.end;
    }
    if (at < text.size())
        replayLog(text.substr(at));
}

void M5FileLoader::sayNamed(const std::string& before, const std::string& after) {
    if (lines)
        lines->write(before, fileName, after);
    else
        logLine("%s%s%s", before.c_str(), fileName.c_str(), after.c_str());
}

M5FileLoader::~M5FileLoader() {
    for (GeomObject* object : objects)
        delete object;
    delete scene;
}

M5Scene* M5FileLoader::loadModelFile(const std::string& fileName) {
    M5FileLoader* loader = new M5FileLoader();
    M5Scene* result = loader->LoadM5File(fileName);
    delete loader;
    return result;
}

M5Scene* M5FileLoader::LoadM5File(const std::string& name) {
    FileInStream* file = new FileInStream(name);
    M5Scene* result = nullptr;
    if (file->isValid())
        result = loadFromStream(*file, name);
    delete file;
    return result;
}

u8 M5FileLoader::nextToken() {
    // Straight from the bytes, a run of PAD bytes in one scan; at the end the
    // token is 0 and the cursor stays, as readByte gives it.
    u32& at = *cursor;
    u8 token = tok(M5Token::PAD);
    while (token == tok(M5Token::PAD))
        token = at < fileByteCount ? fileBytes[at++] : 0;
    return token;
}

bool M5FileLoader::blockGoesOn(u8 token, int& depth) {
    if (token == tok(M5Token::BLOCK_OPEN)) {
        ++depth;
    } else if (token == tok(M5Token::BLOCK_CLOSE)) {
        // A close without its open ends the block too, so that a stray one
        // cannot swallow the rest of the file.
        --depth;
        if (depth <= 0)
            return false;
    }
    return true;
}

bool M5FileLoader::nextMember(int& depth, u8& token) {
    // Most of a damaged file comes through here a byte at a time. One compare
    // of the cursor stands for both the end of the data and a refusal
    // (memberEnd is 0 then), and one more lets a member token through.
    u32& at = *cursor;
    for (;;) {
        if (at >= memberEnd) {
            if (!refused && !reportedTruncation) {
                reportedTruncation = true;
                sayNamed("WARNING: M5FileLoader - file '", "' ends inside a block");
            }
            return false;
        }
        const u8 next = fileBytes[at++];
        token = next;
        // Below it: PAD, 0, BLOCK_OPEN and BLOCK_CLOSE.
        if (static_cast<u8>(next + 1) > 3)
            return true;
        // 0, which is no member of any block, and PAD: every block passes
        // over them, so they go by here, the rest of a run of zeros (most
        // bytes of a damaged model are the zeros of its numbers) in a loop
        // of its own, a long one a word at a time.
        if (next == 0) {
            u64 word = 0;
            while (fileByteCount - at >= sizeof(word)) {
                std::memcpy(&word, fileBytes + at, sizeof(word));
                if (word != 0)
                    break;
                at += sizeof(word);
            }
            while (at < fileByteCount && fileBytes[at] == 0)
                ++at;
        } else if (next != tok(M5Token::PAD)) {
            return blockGoesOn(next, depth);
        }
    }
}

u64 m5LoadBudget(u64 fileSize) {
    return M5_LOAD_BYTES_PER_FILE_BYTE * fileSize + M5_LOAD_BASE_BYTES;
}

bool M5FileLoader::charge(u64 bytes) {
    if (refused)
        return false;
    if (bytes > budget) {
        refused = true;
        memberEnd = 0;
        sayNamed("WARNING: M5FileLoader - file '",
                 "' asks for more memory than its size allows; the rest of it "
                 "is refused");
        return false;
    }
    budget -= bytes;
    return true;
}

bool M5FileLoader::chargeTo(u64& tally, u64 bytes) {
    if (!charge(bytes))
        return false;
    tally += bytes;
    return true;
}

void M5FileLoader::dropRecord(SubmeshData& record) {
    record.freeVertices();
    record.freeFaces();
    credit(record.chargedVertices + record.chargedFaces + record.chargedSkin + record.chargedColors +
           SUBMESH_BUILD_BYTES);
    record.chargedVertices = record.chargedFaces = record.chargedSkin = record.chargedColors = 0;
}

void M5FileLoader::releaseRecords(MeshBlock& block) {
    if (block.submeshCount <= 0)
        return;
    for (int i = 0; i < block.submeshCount; ++i)
        dropRecord(*block.submeshes[i]);
    credit(static_cast<u64>(block.submeshCount) * SUBMESH_RECORD_BYTES + HEAP_OVERHEAD + ARRAY_BYTES);
    block.freeSubmeshes();
}

void M5FileLoader::chargeString(const std::string& s) {
    // Short strings live inside their owner, which is charged already.
    if (s.size() > 15)
        charge(s.size() + 1 + HEAP_OVERHEAD);
}

int M5FileLoader::checkedCount(i32 n, u32 bytesEach, const char* what, u64 allocatedEach) {
    if (n <= 0 || refused)
        return 0;
    u64 need = static_cast<u64>(n) * bytesEach;
    if (need > stream->remaining()) {
        sayNamed(std::string("WARNING: M5FileLoader - ") + what + " count " + std::to_string(n) +
                     " does not fit in file '",
                 "'");
        return 0;
    }
    if (!charge(static_cast<u64>(n) * allocatedEach + HEAP_OVERHEAD))
        return 0;
    return n;
}

void M5FileLoader::skipArrayFrame() {
    stream->readByte();
}

void M5FileLoader::skipPayload(PayloadKind kind) {
    if (kind != PayloadKind::NONE)
        readPayload(kind);
}

M5Payload M5FileLoader::readPayload(PayloadKind kind) {
    M5Payload p;
    switch (kind) {
    case PayloadKind::BYTE:
        p.byte = stream->readByte();
        break;
    case PayloadKind::SHORT:
        p.shortValue = static_cast<i16>(stream->readShort());
        break;
    case PayloadKind::FLOAT:
        p.number = stream->readFloat();
        break;
    case PayloadKind::VECTOR3:
        p.vector = stream->readVector3();
        break;
    case PayloadKind::STRING:
        p.text = stream->readString();
        break;
    case PayloadKind::NONE:
        break;
    }
    return p;
}

bool M5FileLoader::hasVerticesFor(const SubmeshData& data, const char* warning) {
    if (data.vertexCount > 0)
        return true;
    logLine("%s", warning);
    skipArrayFrame();
    skipArrayFrame();
    return false;
}

M5Scene* M5FileLoader::loadFromStream(InStream& in, const std::string& name) {
    if (!in.isValid())
        return nullptr;
    // A loader reads one file; a second read starts from nothing.
    for (GeomObject* object : objects)
        delete object;
    objects.count = 0;
    stream = &in;
    cursor = &in.cursor;
    fileBytes = in.buffer;
    fileByteCount = in.size;
    memberEnd = in.size;
    fileName = name;
    budget = m5LoadBudget(in.size);
    refused = false;
    reportedTruncation = false;
    saidIndexRefused = false;
    saidUnsplit = false;
    paidFrameLists = false;
    unknownTokens = 0;

    if (stream->readByte() == 0) {
        if (globalGfxDriver)
            globalGfxDriver->pause(true);
        messageBox("Error!",
                   "M5 ASCII format is for debugging only. Please use a binary export for the engine.");
        if (globalGfxDriver)
            globalGfxDriver->pause(false);
        return nullptr;
    }
    if (stream->readByte() != M5_BINARY_MARKER) {
        logLine("Not a valid OBJ-file (%s)", name.c_str());
        return nullptr;
    }
    delete scene;
    scene = new M5Scene();
    charge(sizeof(M5Scene) + HEAP_OVERHEAD);
    stream->readByte();

    bool failed = false;
    for (bool done = false; !done;) {
        if (refused)
            break;
        u8 token = nextToken();
        switch (static_cast<M5Token>(token)) {
        case M5Token::END:
            done = true;
            break;
        case M5Token::SCENE_INFO:
            skipSceneInfo();
            break;
        case M5Token::MATERIAL_LIST:
            parseMaterialList();
            break;
        case M5Token::GEOM_OBJECT:
        case M5Token::GEOM_OBJECT_ALT: {
            // Its node is paid for by its first mesh: an object without one
            // is not kept.
            if (!charge(sizeof(GeomObject) + HEAP_OVERHEAD))
                break;
            GeomObject* object = new GeomObject();
            if (!addCharged(objects, object)) {
                delete object;
                credit(sizeof(GeomObject) + HEAP_OVERHEAD);
                break;
            }
            ParseGeometricObject(*object);
            break;
        }
        case M5Token::HELPER_POINT: {
            if (!charge(sizeof(HelperPoint) + HEAP_OVERHEAD))
                break;
            HelperPoint* point = new HelperPoint();
            point->value = 0;
            point->name = stream->readString();
            chargeString(point->name);
            Vector3 p = stream->readVector3();
            point->position = Vector3(-p.x, p.z, p.y);
            if (!addCharged(scene->helperPoints, point))
                delete point;
            break;
        }
        case M5Token::BONE_LIST:
            parseBoneList();
            break;
        case M5Token::CAMERA_OBJECT:
            logLine("M5FileLoader::LoadM5File ERROR - file contained a camera object. That's no longer "
                    "supported");
            failed = done = true;
            break;
        case M5Token::LIGHT_OBJECT:
            logLine(
                "M5FileLoader::LoadM5File ERROR - file contained a light object. That's no longer supported");
            failed = done = true;
            break;
        default:
            // Every byte of a damaged file can be one: past the first few the
            // log gets their count only.
            if (++unknownTokens <= M5_LOGGED_UNKNOWN_TOKENS)
                logLine("Unknown binary short int %i", token);
            break;
        }
    }
    stream = nullptr;
    if (unknownTokens > M5_LOGGED_UNKNOWN_TOKENS)
        sayNamed("WARNING: M5FileLoader - " + std::to_string(unknownTokens - M5_LOGGED_UNKNOWN_TOKENS) +
                     " more unknown binary short ints in file '",
                 "'");
    if (failed)
        return nullptr;

    // What was read before a refusal is built: its submeshes were paid for
    // as they were read.
    for (GeomObject* object : objects) {
        MeshNode* node = new MeshNode(object->name);
        if (object->hasMesh)
            buildFrameMeshes(*object, node);
        if (node->submeshes.count >= 1) {
            if (object->name.find("_shadow") != std::string::npos)
                scene->shadowFrames.add(node);
            else
                scene->frames.add(node);
        } else {
            sayNamed("WARNING: file '", "' contains a frame '" + object->name + "' with no meshes");
            delete node;
            if (object->hasMesh)
                credit(MESH_NODE_BYTES);
        }
    }
    for (MeshNode* shadow : scene->shadowFrames)
        for (MeshNode* frame : scene->frames)
            if (shadow->name.find(frame->name + "_shadow") != std::string::npos)
                logLine("WARNING - shadow meshes currently disabled.. M5File, line 1082");

    M5Scene* result = scene;
    scene = nullptr;
    return result;
}

void M5FileLoader::skipSceneInfo() {
    u8 token;
    for (int depth = 0; nextMember(depth, token);)
        skipPayload(sceneInfoPayload(token));
}

void M5FileLoader::ParseGeometricObject(GeomObject& object) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::NODE_TRANSFORM:
            parseNodeTransform(object.transform);
            break;
        case M5Token::OBJECT_NAME:
            object.name = stream->readString();
            // Once here and once in its node.
            chargeString(object.name);
            chargeString(object.name);
            break;
        case M5Token::OBJECT_STRING:
            stream->readString();
            break;
        case M5Token::MESH: {
            // The first block pays for the object's node, and the first
            // object with a mesh for the scene's frame lists.
            u64 bytes = sizeof(MeshBlock) + HEAP_OVERHEAD;
            if (object.meshBlockCount == 0)
                bytes += MESH_NODE_BYTES;
            if (!paidFrameLists)
                bytes += 2 * ARRAY_BYTES;
            if (!charge(bytes))
                break;
            paidFrameLists = true;
            MeshBlock* block = new MeshBlock();
            MeshBlock** tail = &object.firstMeshBlock;
            while (*tail)
                tail = &(*tail)->next;
            *tail = block;
            ++object.meshBlockCount;
            object.hasMesh = 1;
            parseMeshBlock(*block);
            break;
        }
        case M5Token::ANIMATED_MESH:
            logLine("M5FileLoader::ParseGeometricObject ERROR - file contained an animated mesh - no longer "
                    "supported");
            break;
        case M5Token::MATERIAL_REF:
            object.materialIndex = static_cast<i16>(stream->readShort());
            break;
        case M5Token::ANIMATION_INFO:
            logLine("M5FileLoader::ParseGeometricObject ERROR - Object had an animation infor block attached "
                    "to it");
            break;
        case M5Token::OBJECT_VECTOR_1:
            object.extraVectors[0] = stream->readVector3();
            object.hasExtraVectors = 1;
            break;
        case M5Token::OBJECT_VECTOR_2:
            object.extraVectors[1] = stream->readVector3();
            object.hasExtraVectors = 1;
            break;
        default:
            break;
        }
    }
}

void M5FileLoader::parseNodeTransform(NodeTransform& transform) {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::TRANSFORM_ROW_0:
        case M5Token::TRANSFORM_ROW_1:
        case M5Token::TRANSFORM_ROW_2:
        case M5Token::TRANSFORM_ROW_3: {
            int row = token - tok(M5Token::TRANSFORM_ROW_0);
            Vector3 v = stream->readVector3();
            transform.matrix.m[row][0] = v.x;
            transform.matrix.m[row][1] = v.y;
            transform.matrix.m[row][2] = v.z;
            break;
        }
        case M5Token::TRANSFORM_VECTOR_1:
            transform.vector2 = stream->readVector3();
            break;
        case M5Token::TRANSFORM_VECTOR_2:
            transform.vector1 = stream->readVector3();
            break;
        case M5Token::TRANSFORM_SCALAR:
            transform.scalar = stream->readFloat();
            break;
        case M5Token::OBJECT_NAME:
            stream->readString();
            break;
        default:
            break;
        }
    }
}

void M5FileLoader::parseBoneList() {
    // A second list replaces the first.
    delete scene->boneList;
    scene->boneList = nullptr;
    if (!charge(sizeof(BoneList) + HEAP_OVERHEAD))
        return;
    scene->boneList = new BoneList();
    nextBone = 0;
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        switch (static_cast<M5Token>(token)) {
        case M5Token::BONE_COUNT: {
            i32 n = checkedCount(static_cast<i16>(stream->readShort()), 1, "bone",
                                 sizeof(Bone) + BONE_EXTRA_BYTES);
            scene->boneList->freeBones();
            if (n > 0)
                scene->boneList->bones = new Bone[n];
            scene->boneList->boneCount = n;
            nextBone = 0;
            break;
        }
        case M5Token::BONES:
            parseBones();
            break;
        default:
            break;
        }
    }
}

void M5FileLoader::parseBones() {
    u8 token;
    for (int depth = 0; nextMember(depth, token);) {
        if (static_cast<M5Token>(token) != M5Token::BONE)
            continue;
        // A bone past the count is read whole and dropped.
        Bone bone;
        bone.name = stream->readString();
        size_t tab = bone.name.rfind('\t');
        if (tab != std::string::npos)
            bone.name.erase(tab);
        chargeString(bone.name);
        bone.parent = static_cast<i16>(stream->readShort());
        bone.position = stream->readVector3();
        bone.rotation = stream->readVector3();
        bone.length = bone.position.length();
        BoneList* list = scene->boneList;
        if (nextBone < list->boneCount)
            list->bones[nextBone++] = bone;
    }
}

void M5FileLoader::buildFrameMeshes(GeomObject& object, MeshNode* node) {
    ModelMaterial fallback;
    fallback.setDefaults();
    ModelMaterial* material = &fallback;
    if (scene->materialCount >= 1 && object.materialIndex >= 0 && object.materialIndex < scene->materialCount)
        material = &scene->materials[object.materialIndex];

    MeshBlock* block = object.firstMeshBlock;
    // Only the first block is built; the records of the others are not
    // needed any more.
    for (MeshBlock* later = block ? block->next : nullptr; later; later = later->next)
        releaseRecords(*later);
    if (!block || block->submeshCount == 0) {
        logLine("WARNING: nrFrames = %i but nrSubmeshes = %i", object.meshBlockCount, 0);
        return;
    }
    for (int i = 0; i < block->submeshCount; ++i) {
        SubmeshData& record = *block->submeshes[i];
        if (record.faceCount <= 0 || record.vertexCount <= 0 || record.vertexCount > SUBMESH_MAX_VERTICES ||
            record.faceCount > SUBMESH_MAX_FACES || !record.vertices || !record.faces) {
            logLine("WARNING: Skipping mesh with invalid size (%i vertices, %i faces)", record.vertexCount,
                    record.faceCount);
            dropRecord(record);
            continue;
        }
        // Collision, the octree and the device all index the vertices with
        // these.
        int bad = -1;
        for (int k = 0; k < record.faceCount * 3 && bad < 0; ++k)
            if (record.faces[k] >= record.vertexCount)
                bad = record.faces[k];
        if (bad >= 0) {
            logLine("WARNING: Skipping mesh with face index %i beyond its %i vertices", bad,
                    record.vertexCount);
            dropRecord(record);
            continue;
        }
        // A NaN or infinite corner escapes every bounding box and comparison
        // that collision and the octree rely on.
        int nonFinite = -1;
        for (int k = 0; k < record.vertexCount && nonFinite < 0; ++k) {
            const NormalVertex& v = record.vertices[k];
            for (float f : {v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v})
                if (!std::isfinite(f))
                    nonFinite = k;
        }
        if (nonFinite >= 0) {
            logLine("WARNING: Skipping mesh with a value that is not a finite number at vertex %i of %i",
                    nonFinite, record.vertexCount);
            dropRecord(record);
            continue;
        }
        ModelMaterial* chosen = material;
        if (material->kind == MATERIAL_KIND_MULTI) {
            if (record.subMaterialIndex >= 0 && record.subMaterialIndex < material->subMaterialCount) {
                chosen = &material->subMaterials[record.subMaterialIndex];
            } else {
                logLine("WARNING: submesh material index %i but the material has %i sub-materials",
                        record.subMaterialIndex, material->subMaterialCount);
            }
        }
        // The collision index and then the octree take what they need from
        // the rest of the budget.
        OcTreeAllowance allowance{budget};
        record.octreeAllowance = &allowance;
        node->addSubmesh(new Submesh(record, chosen));
        record.octreeAllowance = nullptr;
        budget = allowance.bytes;
        // Each once a file: every instance of the file replays what it said.
        if (allowance.indexRefused && !saidIndexRefused)
            sayNamed("WARNING: M5FileLoader - the collision index of a mesh in file '",
                     "' is not built: the file is over its memory budget");
        if (allowance.refused && !saidUnsplit)
            sayNamed("WARNING: M5FileLoader - the octree of a mesh in file '",
                     "' is left unsplit: the file is over its memory budget");
        saidIndexRefused = saidIndexRefused || allowance.indexRefused;
        saidUnsplit = saidUnsplit || allowance.refused;
        // The submesh released the record's vertices and faces and took its
        // skin and colours; what they were charged beyond that pays for it.
        credit(static_cast<u64>(record.vertexCount) * sizeof(NormalVertex) +
               static_cast<u64>(record.faceCount) * 3 * sizeof(u16));
    }
}
