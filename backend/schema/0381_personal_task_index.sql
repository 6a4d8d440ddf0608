-- The read policies look up the scratch tasks of readable projects on every
-- statement; they are few, so a partial index finds them without a scan.
create index tasks_personal_idx on public.tasks (project_id, user_id) where work_context = 'personal';
