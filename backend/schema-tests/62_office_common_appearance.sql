-- The shared office appearance is read by the account and written by its
-- administrators only, under the updated_at they read; the common area
-- lists present people who sit nowhere or in a common room.
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob'), tests.new_user('dan');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.new_account('Beta', 'dan');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));

create function pg_temp.room(p_name text) returns uuid language sql as $$
  select id from office_rooms where name = p_name $$;

select tests.allowed('alice', format($$insert into office_common_appearance (account_id, settings)
  values (%L, '{"wallColor": "#e6e2d9"}')$$, tests.account('Alfa')), 'the owner stores the shared appearance');
select tests.refused('bob', format($$insert into office_common_appearance (account_id, settings)
  values (%L, '{}')$$, tests.account('Beta')), '42501',
  'new row violates row-level security policy for table "office_common_appearance"', 'bob writes no other account''s');

select is(tests.read_as(who, q), expected, label) from (values
  ('bob', $$select settings ->> 'wallColor' from office_common_appearance$$, '#e6e2d9', 'a member reads it'),
  ('dan', $$select count(*)::text from office_common_appearance$$, '0', 'an outsider reads nothing'),
  ('bob', $$with changed as (update office_common_appearance set settings = '{}' returning 1)
            select count(*)::text from changed$$, '0', 'a member who is no administrator changes nothing'),
  ('alice', $$with changed as (update office_common_appearance set settings = '{"wallColor": "#4e6166"}'
              where updated_at = '2000-01-01' returning 1) select count(*)::text from changed$$, '0',
   'an update under a stale updated_at matches nothing')
) as t(who, q, expected, label);

select is(tests.read_as('alice', $$with seen as (select updated_at from office_common_appearance),
    changed as (update office_common_appearance a set settings = '{"wallColor": "#4e6166"}'
                from seen where a.updated_at = seen.updated_at returning a.updated_at > seen.updated_at as newer)
    select string_agg(newer::text, ',') from changed$$), 'true',
  'an update under the value read succeeds and takes a new updated_at');

-- The common area.
select tests.allowed(who, format($$select touch_app_presence(%L, %L, %L, true, null)$$, tests.account('Alfa'),
  md5(who)::uuid, md5(who || 'nonce')::uuid), who || ' opens the app')
from (values ('alice'), ('bob')) as t(who);
select tests.allowed('bob', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Open space'),
  md5('bob-room')::uuid), 'bob sits in the open space');

create function pg_temp.common_names(p_who text) returns text language sql as $$
  select tests.read_as(p_who, format($q$select string_agg(p ->> 'name', ',') from get_office_common_people(%L) p$q$,
    tests.account('Alfa'))) $$;
select is(pg_temp.common_names('bob'), 'Alice', 'the common area shows who sits in no room, not bob in a work room');
select tests.allowed('bob', format($$select office_enter_room(%L, %L)$$, pg_temp.room('Area comune'),
  md5('bob-common')::uuid), 'bob moves to the common area');
select is(pg_temp.common_names('alice'), 'Alice,Bob', 'now both are there');
select tests.refused('dan', format('select get_office_common_people(%L)', tests.account('Alfa')), '42501',
  'Non fai parte di questo account.', 'an outsider sees nobody');

select * from finish();
rollback;
