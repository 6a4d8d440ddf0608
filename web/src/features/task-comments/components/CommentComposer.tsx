import { useLayoutEffect, useRef, useState, type KeyboardEvent } from "react";
import { useTranslate } from "@/platform/i18n/locale";
import { Button } from "@/ui/kit/Button";
import { COMMENT_PHOTO_ACCEPT, mentionedUserIds } from "@/features/tasks";
import { insertMention, mentionSuggestions, typedMention, type Mentionable } from "../model/mentionSuggestions";

const MAX_LENGTH = 5000;

interface CommentComposerProps {
  members: Mentionable[];
  authorId: string | null;
  sending: boolean;
  onSubmit(text: string, photos: File[]): Promise<void>;
}

/** The text area with @ suggestions among the project's members, photos, and the submit button. */
export function CommentComposer({ members, authorId, sending, onSubmit }: CommentComposerProps) {
  const t = useTranslate();
  const [text, setText] = useState("");
  const [caret, setCaret] = useState(0);
  const [photos, setPhotos] = useState<File[]>([]);
  const [highlight, setHighlight] = useState(0);
  const [closed, setClosed] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  // Where the caret goes once an inserted mention is on screen: set in the
  // same commit, so no keystroke can land before it moves.
  const pendingCaret = useRef<number | null>(null);
  useLayoutEffect(() => {
    if (pendingCaret.current === null) return;
    area.current?.setSelectionRange(pendingCaret.current, pendingCaret.current);
    pendingCaret.current = null;
  }, [text]);
  const typed = closed ? null : typedMention(text, caret);
  const suggestions = typed ? mentionSuggestions(members, typed.query, authorId, mentionedUserIds(text)) : [];

  const choose = (member: Mentionable) => {
    if (!typed) return;
    const next = insertMention(text, typed, member);
    setText(next.text);
    setCaret(next.caret);
    pendingCaret.current = next.caret;
  };
  const onKeyDown = (event: KeyboardEvent) => {
    if (suggestions.length === 0) return;
    const step = { ArrowDown: 1, ArrowUp: -1 }[event.key];
    if (step) {
      event.preventDefault();
      setHighlight((index) => (index + step + suggestions.length) % suggestions.length);
    } else if (event.key === "Enter") {
      event.preventDefault();
      choose(suggestions[Math.min(highlight, suggestions.length - 1)]);
    } else if (event.key === "Escape") {
      setClosed(true);
    }
  };
  const submit = async () => {
    try {
      await onSubmit(text, photos);
      setText("");
      setPhotos([]);
    } catch {
      // the panel shows the error; the text stays for another try
    }
  };

  return (
    <div className="flex flex-col gap-2">
      <div className="relative">
        <textarea
          ref={area}
          className="w-full rounded-md border p-2 text-sm"
          rows={3}
          maxLength={MAX_LENGTH}
          value={text}
          placeholder={t("tasks.writeCommentPlaceholder")}
          onChange={(event) => {
            setText(event.target.value);
            setCaret(event.target.selectionStart);
            setClosed(false);
            setHighlight(0);
          }}
          onSelect={(event) => setCaret(event.currentTarget.selectionStart)}
          onKeyDown={onKeyDown}
        />
        {suggestions.length > 0 ? (
          <ul role="listbox" className="absolute z-10 rounded-md border bg-card text-sm shadow">
            {suggestions.map((member, index) => (
              <li
                key={member.userId}
                role="option"
                aria-selected={index === highlight}
                className={index === highlight ? "bg-accent px-2 py-1" : "px-2 py-1"}
                onMouseDown={(event) => {
                  event.preventDefault();
                  choose(member);
                }}
              >
                {member.label}
              </li>
            ))}
          </ul>
        ) : null}
      </div>
      <div className="flex items-center gap-2">
        <label className="cursor-pointer text-xs text-muted-foreground">
          {t("tasks.attachPhoto")}
          <input
            type="file"
            hidden
            multiple
            accept={COMMENT_PHOTO_ACCEPT}
            onChange={(event) => {
              setPhotos([...photos, ...Array.from(event.target.files ?? [])]);
              event.target.value = "";
            }}
          />
        </label>
        {photos.length > 0 ? <span className="text-xs">{photos.map((photo) => photo.name).join(", ")}</span> : null}
        <Button
          type="button"
          size="sm"
          className="ml-auto"
          disabled={sending || (text.trim() === "" && photos.length === 0)}
          onClick={() => void submit()}
        >
          {t("tasks.comment")}
        </Button>
      </div>
    </div>
  );
}
