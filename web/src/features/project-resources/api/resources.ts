// A project's resources in the backend: the rows, their files in storage and
// the signed links that show them.
import { backendClient, callOfficeRpc, rowsOrThrow } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import {
  contentTypeOf,
  PROJECT_RESOURCES_CHANGED_EVENT,
  RESOURCE_BUCKET,
  RESOURCE_URL_TTL_SECONDS,
  resourceStoragePath,
  sanitizeResourceFilename,
  signBatches,
  validateResourceFile,
  type ProjectResource,
} from "../model/resourceFiles";

const bucket = () => backendClient.storage.from(RESOURCE_BUCKET);

function announceChange(projectId: string): void {
  window.dispatchEvent(new CustomEvent(PROJECT_RESOURCES_CHANGED_EVENT, { detail: { projectId } }));
}

export async function listProjectResources(projectId: string): Promise<ProjectResource[]> {
  return rowsOrThrow(
    await backendClient
      .from("project_resources")
      .select("*")
      .eq("project_id", projectId)
      .order("created_at")
      .order("id")
      .returns<ProjectResource[]>(),
  );
}

export type ResourceUpload = {
  blob: Blob;
  filename: string;
  id?: string;
  parentId?: string | null;
  page?: number | null;
  width?: number | null;
  height?: number | null;
};

type PreparedUpload = ResourceUpload & { id: string; safeName: string; contentType: string; path: string };

function prepared(accountId: string, projectId: string, item: ResourceUpload): PreparedUpload {
  const problem = validateResourceFile({ name: item.filename, size: item.blob.size });
  if (problem) throw new Error(problem);
  const id = item.id ?? crypto.randomUUID();
  const safeName = sanitizeResourceFilename(item.filename);
  const contentType = contentTypeOf(safeName) ?? "";
  return { ...item, id, safeName, contentType, path: resourceStoragePath(accountId, projectId, id, safeName) };
}

/** Uploads the files one after the other and registers them; on any failure the uploaded files are removed again. */
export async function uploadProjectResources({
  accountId,
  projectId,
  items,
}: {
  accountId: string;
  projectId: string;
  items: ResourceUpload[];
}): Promise<ProjectResource[]> {
  if (!items.length) return [];
  const uploads = items.map((item) => prepared(accountId, projectId, item));
  const uploaded: string[] = [];
  try {
    for (const upload of uploads) {
      const { error } = await bucket().upload(upload.path, upload.blob, {
        upsert: false,
        contentType: upload.contentType,
      });
      if (error) throw new Error(error.message);
      uploaded.push(upload.path);
    }
    const rows = await callOfficeRpc<ProjectResource[]>("register_project_resources", {
      p_project_id: projectId,
      p_resources: uploads.map((upload) => ({
        id: upload.id,
        filename: upload.safeName,
        content_type: upload.contentType,
        byte_size: upload.blob.size,
        kind: upload.contentType.startsWith("image/") ? "image" : "document",
        parent_resource_id: upload.parentId ?? null,
        page: upload.page ?? null,
        width: upload.width ?? null,
        height: upload.height ?? null,
      })),
    });
    announceChange(projectId);
    return rows ?? [];
  } catch (failure) {
    if (uploaded.length) await bucket().remove(uploaded);
    throw failure;
  }
}

/** Deletes the row, then its file; a file that stays behind is reported although the row is gone. */
export async function deleteProjectResource(resource: ProjectResource): Promise<void> {
  const path = await callOfficeRpc<string>("delete_project_resource", { p_resource_id: resource.id });
  const { data, error } = await bucket().remove([path]);
  announceChange(resource.project_id);
  if (error || data?.length !== 1) throw new Error(translate("projectResources.fileRemovalFailed"));
}

/** Signed links of the resources' files, 100 per request; a file without a link is left out. */
export async function signResourceUrls(resources: readonly ProjectResource[]): Promise<Record<string, string>> {
  const idOfPath = new Map(resources.map((resource) => [resource.storage_path, resource.id]));
  const urls: Record<string, string> = {};
  for (const batch of signBatches([...idOfPath.keys()])) {
    const { data, error } = await bucket().createSignedUrls(batch, RESOURCE_URL_TTL_SECONDS);
    if (error) throw new Error(error.message);
    for (const entry of data ?? []) {
      const id = entry.path ? idOfPath.get(entry.path) : undefined;
      if (id && entry.signedUrl) urls[id] = entry.signedUrl;
    }
  }
  return urls;
}

export async function downloadProjectResource(resource: ProjectResource): Promise<Blob> {
  const { data, error } = await bucket().download(resource.storage_path);
  if (error || !data) throw new Error(error?.message ?? translate("projectResources.loadFailed"));
  return data;
}
