-- The persona's state names the user's time zone for briefings; an unknown
-- name would make every later time computation fail, so it is refused on
-- write with the work schedule's own text and code.
create function private.check_brain_state_timezone() returns trigger
language plpgsql
as $$
begin
  if new.timezone is not null
     and not exists (select 1 from pg_catalog.pg_timezone_names where name = new.timezone) then
    raise exception 'Fuso orario non valido.' using errcode = '23514';
  end if;
  return new;
end
$$;

create trigger office_brain_state_check_timezone before insert or update of timezone on public.office_brain_state
  for each row execute function private.check_brain_state_timezone();

revoke execute on all functions in schema private from public;
