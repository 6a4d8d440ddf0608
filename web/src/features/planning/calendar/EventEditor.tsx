import { useEffect, useState } from "react";
import { useLocale } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { Dialog, DialogBody, DialogContent, DialogFooter, DialogHeader, DialogTitle } from "@/ui/kit/Dialog";
import { Input, Label, Switch, Textarea } from "@/ui/kit/fields";
import { OptionSelect } from "@/ui/kit/OptionSelect";
import { MultiSelect } from "../shared/MultiSelect";
import type { EditorOptions } from "./calendarApi";
import { eventRecord, toggledAllDay, withTeamMembers, type CalendarEvent, type EventDraft } from "./calendarModel";

export interface EventEditorProps {
  draft: EventDraft | null;
  /** The stored event being edited, when there is one. */
  event: CalendarEvent | null;
  userId: string | null;
  options: EditorOptions | null;
  onSave(draft: EventDraft, record: Omit<CalendarEvent, "id" | "account_id" | "user_id">): Promise<void>;
  onDelete(id: string): Promise<void>;
  onClose(): void;
}

const NONE = "none";

/** New and stored events: an event of someone else opens read-only, delete asks a second press. */
export function EventEditor(props: EventEditorProps) {
  const { t } = useLocale();
  const [draft, setDraft] = useState<EventDraft | null>(props.draft);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);
  useEffect(() => {
    setDraft(props.draft);
    setError(null);
    setConfirmDelete(false);
  }, [props.draft]);
  const timeZone = props.event?.time_zone || Intl.DateTimeFormat().resolvedOptions().timeZone;
  const readOnly = props.event !== null && props.event.user_id !== props.userId;
  const options = props.options;
  const set = (next: Partial<EventDraft>) => setDraft((current) => (current ? { ...current, ...next } : current));
  const message = (text: string) => (text.startsWith("calendar.") ? t(text) : text);

  const save = async () => {
    if (!draft) return;
    const spaceName = options?.spaces.find((space) => space.id === draft.spaceId)?.name;
    const roomName = options?.rooms.find((room) => room.id === draft.roomId)?.name;
    const location = [spaceName, roomName].filter(Boolean).join(" · ");
    const result = eventRecord({ ...draft, location }, Intl.DateTimeFormat().resolvedOptions().timeZone);
    if (!result.ok) return setError(message(result.error));
    setBusy(true);
    try {
      await props.onSave(draft, result.record);
    } catch (failure) {
      setError(message(failure instanceof Error ? failure.message : String(failure)));
    } finally {
      setBusy(false);
    }
  };
  const remove = async () => {
    if (!draft?.id) return;
    if (!confirmDelete) return setConfirmDelete(true);
    setBusy(true);
    try {
      await props.onDelete(draft.id);
    } catch (failure) {
      setError(message(failure instanceof Error ? failure.message : String(failure)));
    } finally {
      setBusy(false);
    }
  };

  const select = (
    value: string | null,
    choices: { id: string; name: string }[],
    onChange: (id: string | null) => void,
    label: string,
  ) => (
    <Label className="grid gap-1">
      {t(label)}
      <OptionSelect
        disabled={readOnly}
        value={value ?? NONE}
        onValueChange={(next) => onChange(next === NONE ? null : next)}
        options={[
          { value: NONE, label: t("calendar.noneOption") },
          ...choices.map((choice) => ({ value: choice.id, label: choice.name })),
        ]}
      />
    </Label>
  );
  const rooms = options?.rooms.filter((room) => room.spaceId === draft?.spaceId) ?? [];

  return (
    <Dialog open={draft !== null} onOpenChange={(open) => (open ? undefined : props.onClose())}>
      <DialogContent className="max-w-xl" busy={busy} data-testid="event-editor">
        {draft ? (
          <>
            <DialogHeader>
              <DialogTitle>
                {t(readOnly ? "calendar.eventDetails" : draft.id ? "calendar.editEvent" : "calendar.newEvent")}
              </DialogTitle>
              {readOnly ? <p className="text-sm text-muted-foreground">{t("calendar.invited")}</p> : null}
            </DialogHeader>
            <DialogBody className="grid gap-3">
              <Label className="grid gap-1">
                {t("calendar.title")}
                <Input
                  value={draft.title}
                  disabled={readOnly}
                  maxLength={200}
                  onChange={(event) => set({ title: event.target.value })}
                />
              </Label>
              <label className="flex items-center gap-2 text-sm">
                <Switch
                  checked={draft.allDay}
                  disabled={readOnly}
                  onChange={(event) => setDraft(toggledAllDay(draft, event.target.checked))}
                />
                {t("calendar.allDay")}
              </label>
              <div className="grid grid-cols-2 gap-2">
                <Label className="grid gap-1">
                  {t("calendar.start")}
                  <Input
                    type={draft.allDay ? "date" : "datetime-local"}
                    value={draft.start}
                    disabled={readOnly}
                    onChange={(event) => set({ start: event.target.value })}
                  />
                </Label>
                <Label className="grid gap-1">
                  {t("calendar.end")}
                  <Input
                    type={draft.allDay ? "date" : "datetime-local"}
                    value={draft.end}
                    disabled={readOnly}
                    onChange={(event) => set({ end: event.target.value })}
                  />
                </Label>
              </div>
              <div className="grid grid-cols-2 gap-2">
                {select(
                  draft.spaceId,
                  options?.spaces ?? [],
                  (spaceId) => set({ spaceId, roomId: null }),
                  "calendar.space",
                )}
                {draft.spaceId ? (
                  rooms.length ? (
                    select(draft.roomId, rooms, (roomId) => set({ roomId }), "calendar.room")
                  ) : (
                    <p className="self-end text-xs text-muted-foreground">{t("calendar.noRooms")}</p>
                  )
                ) : (
                  <p className="self-end text-xs text-muted-foreground">{t("calendar.chooseSpaceFirst")}</p>
                )}
              </div>
              <Label className="grid gap-1">
                {t("calendar.description")}
                <Textarea
                  value={draft.description}
                  disabled={readOnly}
                  maxLength={5000}
                  onChange={(event) => set({ description: event.target.value })}
                />
              </Label>
              <div className="grid grid-cols-2 gap-2">
                {select(
                  draft.projectId,
                  options?.projects ?? [],
                  (projectId) => set({ projectId }),
                  "calendar.project",
                )}
                {select(
                  draft.teamId,
                  options?.teams ?? [],
                  (teamId) => {
                    const members = options?.teams.find((team) => team.id === teamId)?.memberIds ?? [];
                    const owner = props.event?.user_id ?? props.userId;
                    set({ teamId, participantIds: withTeamMembers(draft.participantIds, members, owner) });
                  },
                  "calendar.team",
                )}
              </div>
              {readOnly ? null : (
                <MultiSelect
                  label={t("calendar.participants")}
                  options={(options?.people ?? [])
                    .filter((person) => person.id !== (props.event?.user_id ?? props.userId))
                    .map((person) => ({ value: person.id, label: person.name }))}
                  selected={draft.participantIds}
                  onChange={(participantIds) => set({ participantIds })}
                />
              )}
              {error ? (
                <p className="text-sm text-destructive" role="alert">
                  {error}
                </p>
              ) : null}
            </DialogBody>
            <DialogFooter className="flex items-center justify-between gap-2">
              <span className="text-xs text-muted-foreground">{timeZone}</span>
              {readOnly ? null : (
                <div className="flex gap-2">
                  {draft.id ? (
                    <Button variant="destructive" onClick={() => void remove()} disabled={busy}>
                      {t(confirmDelete ? "calendar.confirmDelete" : "common.delete")}
                    </Button>
                  ) : null}
                  <Button onClick={() => void save()} disabled={busy} data-testid="save-event">
                    {t("common.save")}
                  </Button>
                </div>
              )}
            </DialogFooter>
          </>
        ) : null}
      </DialogContent>
    </Dialog>
  );
}
