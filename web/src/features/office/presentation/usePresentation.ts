// A presentation zone's shared state: the raised hands and the one who holds
// the floor, and the stage with its waiting message and image.
import { useCallback, useEffect, useRef, useState } from "react";
import {
  EMPTY_STAGE,
  presentationStageStore,
  type PresentationParticipant,
  type PresentationStage,
  type PresentationStageStore,
  type StoredPresentationStage,
} from "@/features/calls";
import { toast } from "@/features/toasts";
import { backendClient, callOfficeRpc } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";

const ACTION_FAILED = "users.presentationActionFailed";
const failed = () => void toast.error(translate(ACTION_FAILED));

export const presentationStages = presentationStageStore(backendClient);

export interface Participation {
  participants: PresentationParticipant[];
  busy: boolean;
  speakerId: string | null;
  setHandRaised(raised: boolean): Promise<void>;
  setSpeaker(userId: string | null): Promise<void>;
}

type ParticipantRow = { user_id?: unknown; hand_raised?: unknown; speaking?: unknown };

function participantOf(row: ParticipantRow): PresentationParticipant | null {
  if (typeof row.user_id !== "string") return null;
  return { userId: row.user_id, handRaised: row.hand_raised === true, speaking: row.speaking === true };
}

export function usePresentationParticipation(accountId: string, zoneKey: string | null): Participation {
  const [participants, setParticipants] = useState<PresentationParticipant[]>([]);
  const [busy, setBusy] = useState(false);
  const latestLoad = useRef(0);
  const currentZone = useRef(zoneKey);
  currentZone.current = zoneKey;

  const load = useCallback(async () => {
    const mine = ++latestLoad.current;
    if (!zoneKey) return setParticipants([]);
    const { data, error } = await backendClient
      .from("office_presentation_participants")
      .select("user_id, hand_raised, speaking")
      .eq("account_id", accountId)
      .eq("zone_key", zoneKey);
    if (mine !== latestLoad.current) return;
    if (error) return failed();
    setParticipants(((data ?? []) as ParticipantRow[]).flatMap((row) => participantOf(row) ?? []));
  }, [accountId, zoneKey]);

  useEffect(() => {
    void load();
    if (!zoneKey) return;
    const channel = createUniqueChannel(`presentation:${accountId}:${zoneKey}`, backendClient).on(
      "postgres_changes",
      { event: "*", schema: "public", table: "office_presentation_participants", filter: `account_id=eq.${accountId}` },
      () => void load(),
    );
    subscribeCatchingUp(
      channel,
      () => void load(),
      (status) => {
        if (status === "CHANNEL_ERROR" || status === "TIMED_OUT") failed();
      },
    );
    return () => void backendClient.removeChannel(channel);
  }, [accountId, zoneKey, load]);

  const act = useCallback(
    async (name: string, args: Record<string, unknown>) => {
      if (!zoneKey) return;
      setBusy(true);
      try {
        await callOfficeRpc(name, { p_zone_key: zoneKey, ...args });
      } catch {
        failed();
      } finally {
        setBusy(false);
        if (currentZone.current === zoneKey) await load();
      }
    },
    [zoneKey, load],
  );

  return {
    participants,
    busy,
    speakerId: participants.find((entry) => entry.speaking)?.userId ?? null,
    setHandRaised: (raised) => act("set_presentation_hand", { p_raised: raised }),
    setSpeaker: (userId) => act("set_presentation_speaker", { p_user_id: userId }),
  };
}

export interface StageHook {
  stage: StoredPresentationStage;
  presenterId: string | null;
  imageUrl: string | null;
  busy: boolean;
  /** Saves the stage, with a new image uploaded first; answers whether it was saved. */
  save(stage: PresentationStage, image?: File | null): Promise<boolean>;
}

const EMPTY_STORED: StoredPresentationStage = { ...EMPTY_STAGE, presenterId: null };

type StageFiles = Pick<
  PresentationStageStore,
  "uploadPresentationImage" | "savePresentationStage" | "removePresentationImage"
>;

/**
 * Saves a stage, uploading its new image first. The previous image goes once
 * the stage no longer names it; a new upload goes again when the stage was
 * not saved. Answers the saved stage, or null.
 */
export async function saveStageWithImage(
  store: StageFiles,
  where: { accountId: string; zoneKey: string; userId: string; previousPath: string | null },
  next: PresentationStage,
  image?: File | null,
): Promise<PresentationStage | null> {
  let uploaded: string | null = null;
  try {
    if (image) uploaded = await store.uploadPresentationImage(where.accountId, where.zoneKey, where.userId, image);
    const stored = { ...next, imagePath: uploaded ?? next.imagePath };
    await store.savePresentationStage(where.zoneKey, stored);
    if (where.previousPath && where.previousPath !== stored.imagePath) {
      void store.removePresentationImage(where.previousPath).catch(() => undefined);
    }
    return stored;
  } catch {
    if (uploaded) void store.removePresentationImage(uploaded).catch(() => undefined);
    return null;
  }
}

export function usePresentationStage(accountId: string, zoneKey: string | null, userId: string): StageHook {
  const [stage, setStage] = useState<StoredPresentationStage>(EMPTY_STORED);
  const [imageUrl, setImageUrl] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const latestLoad = useRef(0);
  const stageRef = useRef(stage);
  stageRef.current = stage;

  useEffect(() => {
    setStage(EMPTY_STORED);
    if (!zoneKey) return;
    const load = async () => {
      const mine = ++latestLoad.current;
      try {
        const loaded = await presentationStages.loadPresentationStage(accountId, zoneKey);
        if (mine === latestLoad.current) setStage(loaded);
      } catch {
        if (mine === latestLoad.current) failed();
      }
    };
    void load();
    return presentationStages.subscribePresentationStages(accountId, () => void load(), failed);
  }, [accountId, zoneKey]);

  const imagePath = stage.imagePath;
  useEffect(() => {
    setImageUrl(null);
    if (!imagePath) return;
    let url: string | null = null;
    let gone = false;
    presentationStages
      .downloadPresentationImage(imagePath)
      .then((file) => {
        if (gone) return;
        url = URL.createObjectURL(file);
        setImageUrl(url);
      })
      .catch(() => !gone && failed());
    return () => {
      gone = true;
      if (url) URL.revokeObjectURL(url);
    };
  }, [imagePath]);

  const save = useCallback(
    async (next: PresentationStage, image?: File | null) => {
      if (!zoneKey || !accountId || !userId) return false;
      setBusy(true);
      const saved = await saveStageWithImage(
        presentationStages,
        { accountId, zoneKey, userId, previousPath: stageRef.current.imagePath },
        next,
        image,
      );
      setBusy(false);
      if (!saved) failed();
      else setStage({ ...saved, presenterId: userId });
      return saved !== null;
    },
    [accountId, zoneKey, userId],
  );

  return { stage, presenterId: stage.presenterId, imageUrl, busy, save };
}
