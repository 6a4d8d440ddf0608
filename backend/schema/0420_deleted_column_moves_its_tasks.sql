-- Deleting a board column moves its tasks (and their board places) to the
-- first remaining column of the account, after the cards already there, as
-- the confirmation says; before this they kept a status no board shows.
-- The last column cannot go: a board needs one. An account being deleted
-- takes its columns with it.
create function private.move_tasks_of_deleted_column() returns trigger
language plpgsql security definer set search_path = ''
as $$
declare
  target text;
begin
  if not exists (select 1 from public.accounts where id = old.account_id) then
    return old;
  end if;
  select key into target from public.account_columns
  where account_id = old.account_id
  order by sort_order, key
  limit 1;
  if target is null then
    raise exception 'Una board ha bisogno di almeno una colonna.' using errcode = 'P0001';
  end if;

  with moved as (
    select t.id, t.project_id,
           row_number() over (partition by t.project_id order by t.sort_order, t.task_number) as place
    from public.tasks t
    where t.account_id = old.account_id and t.status = old.key
  ), last_place as (
    select t.project_id, max(t.sort_order) as sort_order
    from public.tasks t
    where t.account_id = old.account_id and t.status = target
    group by t.project_id
  )
  update public.tasks t
  set status = target,
      sort_order = coalesce(l.sort_order, -1) + m.place
  from moved m left join last_place l on l.project_id = m.project_id
  where t.id = m.id;

  with moved as (
    select s.task_id, s.project_id,
           row_number() over (partition by s.project_id order by s.sort_order, t.task_number) as place
    from public.task_board_states s join public.tasks t on t.id = s.task_id
    where s.account_id = old.account_id and s.column_id = old.key
  ), last_place as (
    select s.project_id, max(s.sort_order) as sort_order
    from public.task_board_states s
    where s.account_id = old.account_id and s.column_id = target
    group by s.project_id
  )
  update public.task_board_states s
  set column_id = target,
      sort_order = coalesce(l.sort_order, -1) + m.place,
      updated_at = now()
  from moved m left join last_place l on l.project_id = m.project_id
  where s.task_id = m.task_id;
  return old;
end;
$$;
revoke all on function private.move_tasks_of_deleted_column() from public;

create trigger account_columns_move_tasks after delete on public.account_columns
for each row execute function private.move_tasks_of_deleted_column();
