-- The roster names each present person's e-mail to the account's members
-- (61_office_room_sessions checks that nobody outside reads it).
begin;
select * from no_plan();

select tests.new_user('alice'), tests.new_user('bob');
select tests.new_account('Alfa', 'alice', 'bob');
select tests.read_as('alice', format('select office_get_structure(%L)::text', tests.account('Alfa')));
select tests.allowed('bob', format($$select office_enter_room(%L, %L)$$,
  (select id from office_rooms where name = 'Open space'), md5('bob-1')::uuid), 'bob enters the open space');

select is(tests.read_as('alice', format($$select string_agg(r ->> 'email', ',') from office_get_room_roster(%L) r$$,
  tests.account('Alfa'))), 'bob@test.local', 'a member finds bob''s e-mail in the roster');

select * from finish();
rollback;
