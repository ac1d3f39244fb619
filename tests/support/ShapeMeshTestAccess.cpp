/*
 * Fills a CShapeMesh straight from vertices and index lists. The box, face planes and shared edges
 * are derived here, and the per-vertex and per-edge arrays are sized last, once the number of
 * edges is known.
 */
#include "tests/support/ShapeMeshTestAccess.h"

#include <cmath>

void CShapeMeshTestAccess::SetGeometry(CShapeMesh& mesh, const std::vector<CVector3>& vertices,
                                       const std::vector<std::vector<int32_t>>& faces)
{
    mesh.m_vertices = vertices;
    mesh.m_faces.assign(faces.size(), MeshFace{});
    mesh.m_edges.clear();
    // The box starts inside out, so the first vertex sets both ends.
    mesh.m_boxMin = CVector3(1e30, 1e30, 1e30);
    mesh.m_boxMax = CVector3(-1e30, -1e30, -1e30);
    for (const CVector3& q : vertices) {
        mesh.m_boxMin = CVector3(std::min(mesh.m_boxMin.x, q.x), std::min(mesh.m_boxMin.y, q.y),
                                 std::min(mesh.m_boxMin.z, q.z));
        mesh.m_boxMax = CVector3(std::max(mesh.m_boxMax.x, q.x), std::max(mesh.m_boxMax.y, q.y),
                                 std::max(mesh.m_boxMax.z, q.z));
    }
    for (size_t f = 0; f < faces.size(); ++f) {
        MeshFace& face = mesh.m_faces[f];
        face.vertices = faces[f];
        CVector3 n(0, 0, 0);
        for (size_t i = 0; i < face.vertices.size(); ++i) {
            const CVector3& a = vertices[static_cast<size_t>(face.vertices[i])];
            const CVector3& b = vertices[static_cast<size_t>(face.vertices[(i + 1) % face.vertices.size()])];
            // The sum is twice the face's area along its normal, and it holds for faces that are
            // not convex too. A unit square in the xy plane adds 0, 1, 1 and 0 in z, which makes
            // 2.
            n += Cross(a, b);
        }
        face.normal = Normalize(n);
        // The plane goes through the first vertex, so each face needs at least one index.
        face.constant = Dot(face.normal, vertices[static_cast<size_t>(face.vertices[0])]);
        face.color = CColorRGB{200, 100, 50};
        for (size_t i = 0; i < face.vertices.size(); ++i) {
            const int32_t a = face.vertices[i];
            const int32_t b = face.vertices[(i + 1) % face.vertices.size()];
            bool paired = false;
            // Neighbours run a shared edge in opposite directions: an edge stored as 1 to 2 is
            // completed by a later face going from 2 to 1. An edge that already has its second
            // face is passed over, so a further face starts a new one.
            for (MeshEdge& edge : mesh.m_edges)
                if (edge.v0 == b && edge.v1 == a && edge.face1 < 0) {
                    edge.face1 = static_cast<int32_t>(f);
                    paired = true;
                    break;
                }
            if (!paired) {
                MeshEdge edge;
                edge.v0 = a;
                edge.v1 = b;
                edge.face0 = static_cast<int32_t>(f);
                mesh.m_edges.push_back(edge);
            }
        }
    }
    mesh.m_distances.assign(vertices.size(), 0.0);
    mesh.m_sectionPoints.assign(mesh.m_edges.size(), CVector3(0, 0, 0));
}
