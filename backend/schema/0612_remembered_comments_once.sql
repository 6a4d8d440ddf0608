-- A task comment is remembered in its project's memory once: a second
-- proposal from the same comment is refused (23505), whoever makes it.
create unique index project_lessons_comment_once on public.project_lessons (project_id, source_key)
  where source_key like 'comment:%';
