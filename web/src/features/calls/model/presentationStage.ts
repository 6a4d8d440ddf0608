// The stage of an office presentation zone: whether it runs, the message and
// image waiting spectators see, and who presents. One row per account and
// zone key ("zone:<zone id>"); only `set_presentation_stage` writes it.
import type { SupabaseClient } from "@supabase/supabase-js";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";

export const PRESENTATION_BUCKET = "presentation-media";
export const PRESENTATION_IMAGE_LIMIT = 5 * 1024 * 1024;
export const INVALID_PRESENTATION_IMAGE = "invalid-presentation-image";
const ZONE_PREFIX = "zone:";

export interface PresentationStage {
  started: boolean;
  message: string;
  imagePath: string | null;
}

export interface StoredPresentationStage extends PresentationStage {
  presenterId: string | null;
}

export const EMPTY_STAGE: PresentationStage = { started: false, message: "", imagePath: null };

const IMAGE_EXTENSIONS: Record<string, string> = { "image/png": "png", "image/jpeg": "jpg", "image/webp": "webp" };

export function presentationZoneKey(zoneId: string): string {
  return `${ZONE_PREFIX}${zoneId}`;
}

type StageRow = {
  zone_key?: unknown;
  started?: unknown;
  message?: unknown;
  image_path?: unknown;
  presenter_id?: unknown;
};

function stageOf(row: StageRow): StoredPresentationStage {
  return {
    started: row.started === true,
    message: typeof row.message === "string" ? row.message : "",
    imagePath: typeof row.image_path === "string" && row.image_path ? row.image_path : null,
    presenterId: typeof row.presenter_id === "string" ? row.presenter_id : null,
  };
}

export interface PresentationStageStore {
  loadPresentationStage(accountId: string, zoneKey: string): Promise<StoredPresentationStage>;
  loadPresentationStages(accountId: string, zoneIds: readonly string[]): Promise<Map<string, PresentationStage>>;
  savePresentationStage(zoneKey: string, stage: PresentationStage): Promise<void>;
  subscribePresentationStages(accountId: string, onChange: () => void, onError: (failure: Error) => void): () => void;
  uploadPresentationImage(accountId: string, zoneKey: string, userId: string, file: Blob): Promise<string>;
  downloadPresentationImage(path: string): Promise<Blob>;
  removePresentationImage(path: string): Promise<void>;
}

export function presentationStageStore(client: SupabaseClient): PresentationStageStore {
  const bucket = () => client.storage.from(PRESENTATION_BUCKET);
  return {
    async loadPresentationStage(accountId, zoneKey) {
      const { data, error } = await client
        .from("office_presentation_stage")
        .select("started, message, image_path, presenter_id")
        .eq("account_id", accountId)
        .eq("zone_key", zoneKey)
        .maybeSingle();
      if (error) throw error;
      return data ? stageOf(data as StageRow) : { ...EMPTY_STAGE, presenterId: null };
    },
    async loadPresentationStages(accountId, zoneIds) {
      const stages = new Map<string, PresentationStage>();
      if (zoneIds.length === 0) return stages;
      const { data, error } = await client
        .from("office_presentation_stage")
        .select("zone_key, started, message, image_path")
        .eq("account_id", accountId)
        .in("zone_key", zoneIds.map(presentationZoneKey));
      if (error) throw error;
      for (const row of (data ?? []) as StageRow[]) {
        if (typeof row.zone_key !== "string" || !row.zone_key.startsWith(ZONE_PREFIX)) continue;
        const { started, message, imagePath } = stageOf(row);
        stages.set(row.zone_key.slice(ZONE_PREFIX.length), { started, message, imagePath });
      }
      return stages;
    },
    async savePresentationStage(zoneKey, stage) {
      const { error } = await client.rpc("set_presentation_stage", {
        p_zone_key: zoneKey,
        p_started: stage.started,
        p_message: stage.message,
        p_image_path: stage.imagePath,
      });
      if (error) throw error;
    },
    subscribePresentationStages(accountId, onChange, onError) {
      const channel = createUniqueChannel(`presentation-stage:${accountId}`, client).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "office_presentation_stage", filter: `account_id=eq.${accountId}` },
        () => onChange(),
      );
      subscribeCatchingUp(channel, onChange, (status) => {
        if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") onError(new Error(status));
      });
      return () => void client.removeChannel(channel);
    },
    async uploadPresentationImage(accountId, zoneKey, userId, file) {
      const extension = IMAGE_EXTENSIONS[file.type];
      if (!extension || file.size > PRESENTATION_IMAGE_LIMIT) throw new Error(INVALID_PRESENTATION_IMAGE);
      const path = `${accountId}/${zoneKey}/${userId}/${crypto.randomUUID()}.${extension}`;
      const { error } = await bucket().upload(path, file, { contentType: file.type });
      if (error) throw error;
      return path;
    },
    async downloadPresentationImage(path) {
      const { data, error } = await bucket().download(path);
      if (error || !data) throw error ?? new Error("presentation-image-missing");
      return data;
    },
    async removePresentationImage(path) {
      const { error } = await bucket().remove([path]);
      if (error) throw error;
    },
  };
}
