import { useCallback, useEffect, useRef, useState } from "react";
import { useAuth } from "@/features/auth";
import { backendClient } from "@/platform/backend";
import { subscribeCatchingUp } from "@/platform/backend/missedChanges";
import { createUniqueChannel } from "@/platform/backend/uniqueChannel";
import { translate } from "@/platform/i18n/translator";
import { OFFICE_STYLE_CHANGED, readOfficeStyle, writeOfficeStyle, type OfficeStyle } from "./officeStyle";

export interface OfficeStyleState {
  style: OfficeStyle | null;
  loading: boolean;
  saving: boolean;
  error: string | null;
  save(style: OfficeStyle): Promise<void>;
  retry(): void;
}

/** The signed-in user's office style, kept current across windows and devices. */
export function useOfficeStyle(): OfficeStyleState {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [style, setStyle] = useState<OfficeStyle | null>(null);
  const [loading, setLoading] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const generation = useRef(0);
  const savingFor = useRef<string | null>(null);

  const read = useCallback(async () => {
    if (!userId) return;
    const mine = ++generation.current;
    setLoading(true);
    try {
      const stored = await readOfficeStyle(userId);
      if (mine !== generation.current) return;
      setStyle(stored);
      setError(null);
    } catch {
      if (mine === generation.current) setError(translate("profile.officeLoadFailed"));
    } finally {
      if (mine === generation.current) setLoading(false);
    }
  }, [userId]);

  useEffect(() => {
    setStyle(null);
    if (!userId) return;
    const channel = subscribeCatchingUp(
      createUniqueChannel(`office-style:${userId}`, backendClient).on(
        "postgres_changes",
        { event: "*", schema: "public", table: "user_office_preferences", filter: `user_id=eq.${userId}` },
        () => void read(),
      ),
      () => void read(),
    );
    const onVisible = () => document.visibilityState === "visible" && void read();
    const onChanged = (event: Event) => {
      const detail = (event as CustomEvent<{ userId: string; style: OfficeStyle }>).detail;
      if (detail?.userId !== userId) return;
      generation.current += 1;
      setStyle(detail.style);
    };
    void read();
    document.addEventListener("visibilitychange", onVisible);
    window.addEventListener(OFFICE_STYLE_CHANGED, onChanged);
    return () => {
      document.removeEventListener("visibilitychange", onVisible);
      window.removeEventListener(OFFICE_STYLE_CHANGED, onChanged);
      void backendClient.removeChannel(channel);
    };
  }, [userId, read]);

  const save = useCallback(
    async (next: OfficeStyle) => {
      if (!userId || savingFor.current === userId) return;
      savingFor.current = userId;
      setSaving(true);
      try {
        await writeOfficeStyle(userId, next);
        setError(null);
      } catch {
        setError(translate("profile.officeSaveFailed"));
      } finally {
        savingFor.current = null;
        setSaving(false);
      }
    },
    [userId],
  );
  return { style, loading, saving, error, save, retry: () => void read() };
}
