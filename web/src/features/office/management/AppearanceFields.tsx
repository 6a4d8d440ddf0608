// The appearance editor shared by the management dialog, the room cards and
// the floor: wall colour, wall decoration, floor colour and icon.
import { useEffect, useRef, useState } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button, Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit";
import { ROOM_ICONS } from "../model/roomAppearance";
import { useOfficeRuntime } from "../runtime/OfficeRuntime";
import {
  APPEARANCE_SWATCHES,
  WALL_DECORATION_GROUPS,
  appearanceDraftOf,
  defaultSceneOf,
  mergeAppearance,
  type AppearanceDraft,
  type WallDecoration,
} from "./appearance";
import { drawWallArtwork } from "./drawWallArtwork";

type FieldsProps = { value: AppearanceDraft; onChange: (draft: AppearanceDraft) => void; disabled?: boolean };

function ColourChoice({
  legend,
  value,
  onChange,
  disabled,
}: {
  legend: string;
  value: string;
  onChange: (colour: string) => void;
  disabled?: boolean;
}) {
  const t = useTranslate();
  return (
    <fieldset className="space-y-2" disabled={disabled}>
      <legend className="text-sm font-medium">{legend}</legend>
      <div className="flex flex-wrap items-center gap-2">
        {APPEARANCE_SWATCHES.map((swatch) => (
          <button
            key={swatch}
            type="button"
            aria-label={`${legend} ${swatch.toUpperCase()}`}
            aria-pressed={value.toLowerCase() === swatch}
            className="size-7 rounded-full border-2 aria-pressed:border-slate-900"
            style={{ background: swatch }}
            onClick={() => onChange(swatch)}
          />
        ))}
        <label className="flex items-center gap-1 text-xs">
          {t("management.custom")}
          {value.toUpperCase()}
          <input
            type="color"
            aria-label={`${legend}: ${t("management.custom").trim()}`}
            value={value}
            onChange={(event) => onChange(event.target.value)}
          />
        </label>
      </div>
    </fieldset>
  );
}

function DecorationPreview({ id }: { id: WallDecoration }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (canvas.current) drawWallArtwork(canvas.current, id);
  }, [id]);
  return <canvas ref={canvas} className="h-8 w-24 rounded bg-[#e6e2d9]" aria-hidden />;
}

export function AppearanceFields({ value, onChange, disabled = false }: FieldsProps) {
  const t = useTranslate();
  return (
    <div className="space-y-4">
      <ColourChoice
        legend={t("management.walls")}
        value={value.wallColor}
        disabled={disabled}
        onChange={(wallColor) => onChange({ ...value, wallColor })}
      />
      <fieldset className="space-y-2" disabled={disabled}>
        <legend className="text-sm font-medium">{t("management.wallDecoration")}</legend>
        {WALL_DECORATION_GROUPS.map((group) => (
          <div key={group.id} role="group" aria-label={t(`management.decorationGroup_${group.id}`)}>
            <p className="text-xs text-muted-foreground">{t(`management.decorationGroup_${group.id}`)}</p>
            <div className="flex flex-wrap gap-2">
              {group.decorations.map((id) => (
                <button
                  key={id}
                  type="button"
                  aria-pressed={value.wallArtwork === id}
                  className="flex flex-col items-center gap-1 rounded border p-1 text-xs aria-pressed:border-violet-600"
                  onClick={() => onChange({ ...value, wallArtwork: id })}
                >
                  <DecorationPreview id={id} />
                  {t(`management.decoration_${id}`)}
                </button>
              ))}
            </div>
          </div>
        ))}
      </fieldset>
      <ColourChoice
        legend={t("management.floor")}
        value={value.floorColor}
        disabled={disabled}
        onChange={(floorColor) => onChange({ ...value, floorColor })}
      />
      <fieldset className="space-y-2" disabled={disabled}>
        <legend className="text-sm font-medium">{t("management.icon")}</legend>
        <div className="flex flex-wrap gap-2">
          {ROOM_ICONS.map((icon) => (
            <button
              key={icon}
              type="button"
              aria-pressed={value.icon === icon}
              className="rounded border px-2 py-1 text-xs aria-pressed:border-violet-600"
              onClick={() => onChange({ ...value, icon })}
            >
              {t(`management.icon_${icon}`)}
            </button>
          ))}
        </div>
      </fieldset>
    </div>
  );
}

export type AppearanceDialogProps = {
  name: string;
  value: AppearanceDraft;
  editable: boolean;
  onSave: (draft: AppearanceDraft) => Promise<void>;
  onClose: () => void;
};

export function AppearanceDialog({ name, value, editable, onSave, onClose }: AppearanceDialogProps) {
  const t = useTranslate();
  const [draft, setDraft] = useState(value);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const save = async () => {
    setSaving(true);
    setError(null);
    try {
      await onSave(draft);
      onClose();
    } catch (failure) {
      setError(failure instanceof Error ? failure.message : String(failure));
    } finally {
      setSaving(false);
    }
  };
  return (
    <Dialog open onOpenChange={(open) => !open && !saving && onClose()}>
      <DialogContent className="max-w-2xl">
        <DialogHeader>
          <DialogTitle>{t("management.appearanceTitle", { name })}</DialogTitle>
          <DialogDescription>{t("management.appearanceHint")}</DialogDescription>
        </DialogHeader>
        <div className="overflow-y-auto px-6 pb-4">
          {error ? (
            <p role="alert" className="mb-3 text-sm text-destructive">
              {error}
            </p>
          ) : null}
          <AppearanceFields value={draft} onChange={setDraft} disabled={!editable || saving} />
        </div>
        <DialogFooter>
          <Button variant="outline" onClick={onClose} disabled={saving}>
            {t("management.cancel")}
          </Button>
          <Button onClick={() => void save()} disabled={!editable || saving}>
            {saving ? t("management.saving") : t("management.saveAppearance")}
          </Button>
        </DialogFooter>
      </DialogContent>
    </Dialog>
  );
}

/** A room's appearance, editable by its curators while it is not archived, saved under the document's revision. */
export function RoomAppearanceDialog({ roomId, onClose }: { roomId: string; onClose: () => void }) {
  const runtime = useOfficeRuntime();
  const room = runtime.data.rooms.find((candidate) => candidate.id === roomId);
  if (!room) return null;
  const stored = runtime.document(room.id, "appearance");
  return (
    <AppearanceDialog
      name={room.name}
      value={appearanceDraftOf(stored?.value, room.kind)}
      editable={room.can_curate && !room.archived_at}
      onClose={onClose}
      onSave={(draft) =>
        runtime.save(
          room.id,
          "appearance",
          mergeAppearance(stored?.value, draft, defaultSceneOf(room.kind)),
          true,
          stored?.revision ?? 0,
        )
      }
    />
  );
}
