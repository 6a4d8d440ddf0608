// The user's desk plant as the game reads and changes it: every write is a
// read-modify-write of the stored record, so two windows never lose each
// other's care; time passes before every action and once a minute.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { deskPlant as deskPlantSetting } from "@/features/persona";
import { translate } from "@/platform/i18n/translator";
import { settingStorageKey, usePersistedSetting } from "@/platform/store/persistedSetting";
import { updateStoredJson } from "@/platform/store/persistentStore";
import {
  advance,
  care as careFor,
  dress as dressFor,
  momentToAsk,
  newDeskPlant,
  parseDeskPlant,
  rename as renameFor,
  type CareAction,
  type DeskPlant,
  type PlantKind,
  type PlantPot,
} from "./deskPlant";
import { requestPlantMoment } from "./plantMoment";

function messageOf(failure: unknown): string {
  return failure instanceof Error && failure.message ? failure.message : translate("deskPlant.saveFailed");
}

export function useDeskPlant(userId: string, accountId: string | null) {
  const [stored] = usePersistedSetting(deskPlantSetting, userId);
  const [now, setNow] = useState(() => Date.now());
  const [failure, setFailure] = useState<string | null>(null);
  const key = settingStorageKey(deskPlantSetting, userId);
  const { plant, error } = useMemo(() => {
    try {
      return { plant: stored ? parseDeskPlant(stored) : null, error: null };
    } catch (problem) {
      return { plant: null, error: messageOf(problem) };
    }
  }, [stored]);

  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), 60_000);
    return () => clearInterval(timer);
  }, []);

  const write = useCallback(
    async (update: (current: DeskPlant | null) => DeskPlant | null) => {
      setFailure(null);
      try {
        await updateStoredJson<DeskPlant | null>(
          key,
          (raw) => (raw === null || raw === "null" ? null : parseDeskPlant(JSON.parse(raw))),
          (current) => update(current) ?? current,
        );
        window.dispatchEvent(new Event(deskPlantSetting.event));
      } catch (problem) {
        setFailure(messageOf(problem));
      }
    },
    [key],
  );

  // Time passes while the game is open.
  useEffect(() => {
    if (plant && advance(plant, now) !== plant) void write((current) => current && advance(current, Date.now()));
  }, [plant, now, write]);

  // The first phase reached without a moment asks an agent for its sentence once.
  const phaseToAsk = plant ? momentToAsk(plant) : null;
  const plantRef = useRef(plant);
  plantRef.current = plant;
  const plantId = plant?.id ?? null;
  useEffect(() => {
    const plant = plantRef.current;
    if (!plant || plant.id !== plantId || phaseToAsk === null) return;
    const id = plant.id;
    const phase = String(phaseToAsk);
    const mark = (moment: DeskPlant["moments"][string]) =>
      write((current) =>
        current && current.id === id ? { ...current, moments: { ...current.moments, [phase]: moment } } : null,
      );
    void (async () => {
      let claimed = false;
      await write((current) => {
        if (!current || current.id !== id || current.moments[phase]) return null;
        claimed = true;
        return { ...current, moments: { ...current.moments, [phase]: { status: "pending" } } };
      });
      if (!claimed) return;
      try {
        const text = await requestPlantMoment(plant, phaseToAsk, accountId);
        await mark({ status: "ready", text });
      } catch {
        await mark({ status: "unavailable" });
      }
    })();
  }, [plantId, phaseToAsk, accountId, write]);

  return {
    plant,
    loaded: true,
    error: failure ?? error,
    now,
    start: (kind: PlantKind, name: string) =>
      write((current) => current ?? newDeskPlant(kind, name, Date.now(), crypto.randomUUID())),
    care: (action: CareAction) => write((current) => current && careFor(current, action, Date.now())),
    dress: (change: { pot?: PlantPot; stars?: boolean }) =>
      write((current) => current && dressFor(advance(current, Date.now()), change)),
    rename: (name: string) => write((current) => current && renameFor(current, name)),
  };
}

export type DeskPlantGame = ReturnType<typeof useDeskPlant>;
