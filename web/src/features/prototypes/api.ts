import { backendClient, callOfficeRpc } from "@/platform/backend";
import { translate } from "@/platform/i18n/translator";
import { PROTOTYPE_BUCKET, PROTOTYPE_MAX_BYTES, utf8Size } from "./model/limits";
import { checkPrototypeRuntime } from "./model/runtimeCheck";
import { InvalidPrototypeError, sanitizePrototypeHtml } from "./model/sanitize";
import { shrinkPrototypeImages } from "./model/shrink";

export type PrototypeVersionRecord = {
  id: string;
  material_id: string;
  base_version: number;
  storage_path: string;
  byte_size: number;
};

export type TurnPrototype = { materialId: string; versionId: string; version: number; title: string; html: string };

/** Where a version is stored: account, session and material, and the version's own id. */
export function prototypeVersionPath(accountId: string, sessionId: string, materialId: string, versionId: string) {
  return `${accountId}/${sessionId}/${materialId}/${versionId}.html`;
}

/** Stores a new version after making it small, safe and known to load; an existing file is never replaced. */
export async function uploadPrototypeVersion(options: {
  html: string;
  accountId: string;
  sessionId: string;
  materialId: string;
  baseVersion: number;
  signal?: AbortSignal;
}): Promise<PrototypeVersionRecord> {
  const shrunk = await shrinkPrototypeImages(options.html, options.signal);
  await checkPrototypeRuntime(shrunk, options.signal);
  const html = sanitizePrototypeHtml(shrunk);
  const byteSize = utf8Size(html);
  if (byteSize > PROTOTYPE_MAX_BYTES) throw new InvalidPrototypeError();
  const id = crypto.randomUUID();
  const path = prototypeVersionPath(options.accountId, options.sessionId, options.materialId, id);
  const { error } = await backendClient.storage
    .from(PROTOTYPE_BUCKET)
    .upload(path, new Blob([html], { type: "text/html" }), { contentType: "text/html", upsert: false });
  if (error) throw new Error(translate("creativeTable.prototype.uploadFailed"));
  return {
    id,
    material_id: options.materialId,
    base_version: options.baseVersion,
    storage_path: path,
    byte_size: byteSize,
  };
}

export async function removePrototypeVersions(records: ReadonlyArray<Pick<PrototypeVersionRecord, "storage_path">>) {
  if (!records.length) return;
  const { error } = await backendClient.storage
    .from(PROTOTYPE_BUCKET)
    .remove(records.map((record) => record.storage_path));
  if (error) throw new Error(error.message);
}

/** A stored version, sanitized again before anything uses it. */
export async function downloadPrototype(path: string, signal?: AbortSignal): Promise<string> {
  const { data, error } = await backendClient.storage.from(PROTOTYPE_BUCKET).download(path, {}, { signal });
  if (error || !data) throw new Error(translate("creativeTable.prototype.loadFailed"));
  if (data.size > PROTOTYPE_MAX_BYTES) throw new InvalidPrototypeError();
  return sanitizePrototypeHtml(await data.text());
}

export function loadPrototypeVersions(materialId: string): Promise<unknown[]> {
  return callOfficeRpc<unknown[]>("office_get_brainstorming_prototype_versions", { p_material_id: materialId });
}

type TaskMaterialRow = {
  task_id: string;
  material_id?: string;
  id?: string;
  prototype_version?: number | null;
  prototype_reference?: {
    id: string;
    material_id: string;
    version: number;
    title: string;
    storage_path: string;
  } | null;
};

const TASK_SLICE = 100;

async function taskMaterials(taskIds: readonly string[]): Promise<TaskMaterialRow[]> {
  const asked = new Set(taskIds);
  const seen = new Set<string>();
  const rows: TaskMaterialRow[] = [];
  for (let at = 0; at < taskIds.length; at += TASK_SLICE) {
    const slice = taskIds.slice(at, at + TASK_SLICE);
    const answer = await callOfficeRpc<TaskMaterialRow[]>("office_get_brainstorming_task_materials", {
      p_task_ids: slice,
    });
    for (const row of answer ?? []) {
      const key = `${row.task_id}\u0000${row.material_id ?? row.id}`;
      if (!asked.has(row.task_id) || seen.has(key)) continue;
      seen.add(key);
      rows.push(row);
    }
  }
  return rows;
}

/** The prototypes linked to a task, each at the version chosen for it. */
export async function taskPrototypesForTurn(taskId: string): Promise<TurnPrototype[]> {
  const linked = (await taskMaterials([taskId])).filter((row) => row.prototype_version != null);
  const references = linked.map((row) => {
    const reference = row.prototype_reference;
    if (!reference || reference.material_id !== (row.material_id ?? row.id)) {
      throw new Error(translate("creativeTable.prototype.taskVersionRequired"));
    }
    return reference;
  });
  return Promise.all(
    references.map(async (reference) => ({
      materialId: reference.material_id,
      versionId: reference.id,
      version: reference.version,
      title: reference.title,
      html: await downloadPrototype(reference.storage_path),
    })),
  );
}
